/*
 * Checks the registry that leads from an archive kind, or from a program role, to the backend that
 * builds its commands. Each test registers small fake backends whose answers carry their own name,
 * then looks them up and reads that name back to see which one was reached. The registry is shared
 * by the whole process, so the fixture empties it around each test. No program is started here;
 * the commands are compared as text.
 */
#include "operations/archivers/archiver.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

// A family that answers with what it was asked, so the test can tell which
// backend a look-up reached.
class EchoArchiver : public ArchiverBackend {
public:
    // The name is kept as a view, not copied, so the caller's text must outlive the backend; the
    // tests pass string literals.
    EchoArchiver(ProgramRole role, std::string_view name) : role_(role), name_(name) {}
    std::string_view family() const override { return name_; }
    ProgramRole role() const override { return role_; }
    std::optional<DosCommand> command(const ArchiverRequest& request) const override {
        // Any other operation yields no command, which lets a test see how a refusal passes
        // through.
        if (request.operation != ArchiverOperation::Extract) return std::nullopt;
        DosCommand c;
        c.text = request.program + " " + std::string(name_) + " " + QuoteArgument(request.archive);
        c.label = std::string(name_);
        return c;
    }
    std::span<const ExitCodePair> exitCodeTable(std::string_view label) const override {
        // Static, because the caller receives a span that points into the table after this call
        // has returned. An unknown label gives an empty span.
        static constexpr ExitCodePair kTable[] = {{1, 999}, {2, 0}};
        if (label != name_) return {};
        return kTable;
    }

private:
    ProgramRole role_;
    std::string_view name_;
};

class ArchiverRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ClearArchivers(); }
    void TearDown() override { ClearArchivers(); }
};

TEST_F(ArchiverRegistryTest, NothingIsRegisteredAtFirst) {
    for (const KindDescriptor& d : AllKinds()) EXPECT_EQ(ArchiverForKind(d.kind), nullptr) << d.display_name;
    EXPECT_EQ(ArchiverForKind(KIND_NONE), nullptr);
}

TEST_F(ArchiverRegistryTest, ABackendIsFoundFromTheKindsDescriptor) {
    ASSERT_TRUE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::Arj, "arj-family")));
    ASSERT_TRUE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::Zip, "zip-family")));

    const ArchiverBackend* arj = ArchiverForKind(KIND_ARJ);
    ASSERT_NE(arj, nullptr);
    EXPECT_EQ(arj->family(), "arj-family");
    EXPECT_TRUE(arj->serves(KIND_ARJ));
    EXPECT_FALSE(arj->serves(KIND_ZIP));
    EXPECT_EQ(ArchiverForKind(KIND_ZIP)->family(), "zip-family");
    // Both look-ups must give the same object, not merely two backends of the same family.
    EXPECT_EQ(ArchiverForRole(ProgramRole::Zip), ArchiverForKind(KIND_ZIP));

    // Kinds of other roles, and kinds that need no program, find nothing.
    EXPECT_EQ(ArchiverForKind(KIND_LZH), nullptr);
    EXPECT_EQ(ArchiverForKind(KIND_ARC), nullptr);
    for (ArchiveKind k : {KIND_TAR, KIND_GZIP, KIND_MSCOMPRESS}) EXPECT_EQ(ArchiverForKind(k), nullptr) << k;

    ArchiverRequest request;
    request.program = "/usr/bin/arj";
    request.archive = "a b.arj";  // stays one argument
    // The operation was not set, and the fake answers Extract alone, so this also relies on
    // Extract being the request's default.
    const std::optional<DosCommand> built = arj->command(request);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->text, "/usr/bin/arj arj-family \"a b.arj\"");
    EXPECT_EQ(built->label, "arj-family");
    request.operation = ArchiverOperation::Delete;
    EXPECT_FALSE(arj->command(request).has_value());
    ASSERT_EQ(arj->exitCodeTable("arj-family").size(), 2u);
    EXPECT_EQ(arj->exitCodeTable("arj-family")[0].message, 999);
    EXPECT_TRUE(arj->exitCodeTable("other").empty());
}

TEST_F(ArchiverRegistryTest, ASecondBackendOfARoleReplacesTheFirst) {
    ASSERT_TRUE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::Lha, "first")));
    // The second registration is accepted, not refused, and the look-up by kind then reaches the
    // newer backend.
    ASSERT_TRUE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::Lha, "second")));
    ASSERT_NE(ArchiverForKind(KIND_LZH), nullptr);
    EXPECT_EQ(ArchiverForKind(KIND_LZH)->family(), "second");
}

TEST_F(ArchiverRegistryTest, NoBackendTakesTheRoleOfTheEnginesAlone) {
    // Role None belongs to kinds that need no program, so a backend claiming it is turned away, as
    // is a null pointer, and neither leaves anything to be found.
    EXPECT_FALSE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::None, "none")));
    EXPECT_FALSE(RegisterArchiver(nullptr));
    EXPECT_EQ(ArchiverForRole(ProgramRole::None), nullptr);
    EXPECT_EQ(ArchiverForKind(KIND_TAR), nullptr);
}

TEST_F(ArchiverRegistryTest, ClearForgetsEveryBackend) {
    ASSERT_TRUE(RegisterArchiver(std::make_unique<EchoArchiver>(ProgramRole::Arc, "arc")));
    ASSERT_NE(ArchiverForKind(KIND_ARC), nullptr);
    ClearArchivers();
    EXPECT_EQ(ArchiverForKind(KIND_ARC), nullptr);
}

}  // namespace
}  // namespace orvane
