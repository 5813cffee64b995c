// The exported ZIP entry point of liborvane-engine runs the zip engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/namelist.h"
#include "engine/orvane_engine.h"
#include "support/recording_host.h"
#include "support/testdata.h"
#include "support/ziptools.h"

namespace fs = std::filesystem;
using namespace orvane;
using namespace orvane::testing;

namespace {

TEST(ZipEntry, ExportedZipWritesTheArchiveAndRefusesASecondRun) {
    TempDir tmp;
    WriteFile(tmp / "a.txt", TextOfSize(30000, 1));
    ChangeDir cd(tmp.path());
    OwnedNameList names;
    ASSERT_TRUE(names.add("a.txt"));
    const std::string archive = (tmp / "e.zip").string();
    // The request holds plain pointers into archive and names, so both are locals that live until
    // the test ends.
    ZipRequest r{};
    r.method = ZIP_METHOD_DEFLATE;
    r.level = 5;
    r.action = ZIP_ACTION_ADD;
    r.archive = archive.c_str();
    r.names = names.get();
    RecordingHost host;
    // A second request while the first runs (from inside a message) gets
    // "busy" and is left as it was.
    ZipRequest second{};
    // An arbitrary mark: finding it unchanged later proves that the refused call did not write to
    // its request.
    second.result = 1234;
    int secondAnswer = -1;
    // This runs inside ZIP(&r), while the engine is occupied. The test on secondAnswer limits the
    // nested call to the first text message, once an answer has been stored.
    host.onMessage([&](const HostEvent& e) {
        if (e.msg == MSG_ENGINE_TEXT && secondAnswer < 0) secondAnswer = ZIP(&second);
    });
    host.attach(r);
    EXPECT_EQ(ZIP(&r), ENGINE_RAN);
    EXPECT_EQ(r.result, ZIP_OK) << host.transcript();
    EXPECT_EQ(secondAnswer, ENGINE_BUSY);
    EXPECT_EQ(second.result, 1234);
    EXPECT_EQ(host.texts(MSG_ENGINE_TEXT), (std::vector<std::string>{"  Adding a.txt", "  Adding a.txt"}));
    RawZip z = ReadRawZip(archive);
    ASSERT_TRUE(z.ok) << z.error;
    ASSERT_EQ(z.members.size(), 1u);
    EXPECT_EQ(z.members[0].name, "a.txt");
    EXPECT_EQ(RunTool({"unzip", "-tq", archive}).status, 0);

    // A fatal error reaches the host once, with its class.
    OwnedNameList none;
    // This name is neither on disk nor in the archive, so a freshen finds nothing to do.
    ASSERT_TRUE(none.add("missing.txt"));
    ZipRequest f{};
    f.method = ZIP_METHOD_DEFLATE;
    f.level = 5;
    f.action = ZIP_ACTION_FRESHEN;
    f.archive = archive.c_str();
    f.names = none.get();
    RecordingHost failing;
    failing.attach(f);
    // ENGINE_RAN here also shows that the engine is free again after the first run and the refused
    // request.
    EXPECT_EQ(ZIP(&f), ENGINE_RAN);
    EXPECT_EQ(f.result, ZIP_ERR_NOTHING);
    ASSERT_EQ(failing.count(MSG_ENGINE_ERROR), 1u);
    EXPECT_EQ(failing.first(MSG_ENGINE_ERROR)->wparam, std::uint64_t{ERR_CLASS_NOTHING_TO_DO});
    EXPECT_EQ(failing.first(MSG_ENGINE_ERROR)->text, "Error: Nothing to do! (" + archive + ")");
}

}  // namespace
