// The run frame: one recovery point, the first fatal error only, clean-up
// steps, the busy flag, progress in units of 10,240 bytes with a pump at
// every step, and the abort that the pump can bring.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "support/recording_host.h"

namespace orvane::engine {
namespace {

using orvane::testing::RecordingHost;

struct FrameRun {
    RecordingHost host;
    EngineContext ctx;
    std::int32_t result = -12345;
    explicit FrameRun(EngineKind kind) : ctx(kind, &host.bridge(), &host.bridge(), &HostBridge::Send) {}
    int operator()(const std::function<int(EngineContext&)>& body) { return RunEngine(ctx, &result, body); }
};

struct Flag {
    bool& set;
    explicit Flag(bool& s) : set(s) {}
    ~Flag() { set = true; }
};

[[noreturn]] void FailDeepDown(EngineContext& c, int depth) {
    if (depth == 0) c.fail(UNZIP_FAILED, ERR_CLASS_IO, "Invalid Zipfile Header");
    FailDeepDown(c, depth - 1);
}

TEST(RunFrame, FatalErrorUnwindsToTheRecoveryPoint) {
    FrameRun run(EngineKind::Unzip);
    bool afterFail = false;
    bool destroyed = false;
    const int ran = run([&](EngineContext& c) {
        Flag guard(destroyed);
        FailDeepDown(c, 5);
        afterFail = true;
        return UNZIP_OK;
    });
    EXPECT_EQ(ran, ENGINE_RAN);
    EXPECT_EQ(run.result, UNZIP_FAILED);
    EXPECT_FALSE(afterFail);
    EXPECT_TRUE(destroyed) << "objects of the body are destroyed on the way out";
    ASSERT_EQ(run.host.count(MSG_ENGINE_ERROR), 1u);
    EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->text, "Invalid Zipfile Header");
    EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->wparam, std::uint64_t{ERR_CLASS_IO});
    EXPECT_FALSE(EngineBusy());
}

TEST(RunFrame, SuccessStoresTheBodysCode) {
    FrameRun run(EngineKind::Zip);
    EXPECT_EQ(run([](EngineContext&) { return ZIP_ERR_NOT_FOUND; }), ENGINE_RAN);
    EXPECT_EQ(run.result, ZIP_ERR_NOT_FOUND);
    EXPECT_EQ(run.host.count(MSG_ENGINE_ERROR), 0u);
}

TEST(RunFrame, OnlyTheFirstFatalErrorIsReported) {
    FrameRun run(EngineKind::Unzip);
    run([](EngineContext& c) -> int {
        c.atCleanup([&c] { c.fail(UNZIP_FAILED, ERR_CLASS_LOGIC, "second, while cleaning up"); });
        c.fail(UNZIP_DIRECTORY_FAILED, ERR_CLASS_IO, "Could not create out/a - aborting extract operation");
    });
    EXPECT_EQ(run.result, UNZIP_DIRECTORY_FAILED) << "the first error decides the result";
    EXPECT_EQ(run.host.texts(MSG_ENGINE_ERROR),
              std::vector<std::string>{"Could not create out/a - aborting extract operation"});
}

TEST(RunFrame, ZipErrorDuringTheCleanUpOfAnotherIsNotReported) {
    FrameRun run(EngineKind::Zip);
    run([](EngineContext& c) -> int {
        c.atCleanup([&c] { c.failZip(ZIP_ERR_TEMP, "/tmp/_Za12345"); });
        c.failZip(ZIP_ERR_FORMAT, "old.zip");
    });
    EXPECT_EQ(run.result, ZIP_ERR_FORMAT);
    EXPECT_EQ(run.host.texts(MSG_ENGINE_ERROR), std::vector<std::string>{"Error: Zip file structure invalid (old.zip)"});
}

TEST(RunFrame, AbortWithoutTextStillSilencesLaterErrors) {
    FrameRun run(EngineKind::Zip);
    run([](EngineContext& c) -> int {
        c.atCleanup([&c] { c.failZip(ZIP_ERR_TEMP, "tmp"); });
        c.fail(ZIP_ABORTED);
    });
    EXPECT_EQ(run.result, ZIP_ABORTED);
    EXPECT_EQ(run.host.count(MSG_ENGINE_ERROR), 0u);
}

TEST(RunFrame, AFailingCleanUpAfterSuccessIsTheRunsError) {
    FrameRun run(EngineKind::Zip);
    run([](EngineContext& c) {
        c.atCleanup([&c] { c.failZip(ZIP_ERR_CREATE, "a.zip"); });
        return ZIP_OK;
    });
    EXPECT_EQ(run.result, ZIP_ERR_CREATE);
    EXPECT_EQ(run.host.texts(MSG_ENGINE_ERROR), std::vector<std::string>{"Error: Could not create output file (a.zip)"});
}

TEST(RunFrame, CleanUpStepsRunInReverseAfterTheBodysObjects) {
    FrameRun run(EngineKind::Unzip);
    std::vector<std::string> order;
    struct Noted {
        std::vector<std::string>& o;
        ~Noted() { o.push_back("body object"); }
    };
    run([&](EngineContext& c) -> int {
        Noted n{order};
        c.atCleanup([&] { order.push_back("first registered"); });
        c.atCleanup([&] { order.push_back("second registered"); });
        c.fail(UNZIP_FAILED);
    });
    EXPECT_EQ(order, (std::vector<std::string>{"body object", "second registered", "first registered"}));
    // Every step runs even when one of them fails.
    FrameRun again(EngineKind::Unzip);
    int ranSteps = 0;
    again([&](EngineContext& c) {
        c.atCleanup([&] { ++ranSteps; });
        c.atCleanup([&] { ++ranSteps; c.fail(UNZIP_FAILED, ERR_CLASS_IO, "x"); });
        c.atCleanup([&] { ++ranSteps; });
        return UNZIP_OK;
    });
    EXPECT_EQ(ranSteps, 3);
    EXPECT_EQ(again.result, UNZIP_FAILED);
}

TEST(RunFrame, OneRunAtATimeForBothEngines) {
    FrameRun outer(EngineKind::Unzip);
    FrameRun inner(EngineKind::Zip);
    inner.result = 4711;
    int innerRan = -1;
    bool innerBodyRan = false;
    outer([&](EngineContext&) {
        EXPECT_TRUE(EngineBusy());
        innerRan = inner([&](EngineContext&) {
            innerBodyRan = true;
            return ZIP_OK;
        });
        return UNZIP_OK;
    });
    EXPECT_EQ(innerRan, ENGINE_BUSY);
    EXPECT_FALSE(innerBodyRan);
    EXPECT_EQ(inner.result, 4711) << "a refused request is not touched";
    EXPECT_TRUE(inner.host.events().empty());
    EXPECT_FALSE(EngineBusy());

    // The flag is cleared after a failure and after a stray exception too.
    FrameRun failing(EngineKind::Unzip);
    failing([](EngineContext& c) -> int { c.fail(UNZIP_FAILED); });
    EXPECT_FALSE(EngineBusy());
    FrameRun throwing(EngineKind::Unzip);
    throwing([](EngineContext&) -> int { throw std::runtime_error("stray"); });
    EXPECT_FALSE(EngineBusy());
    FrameRun next(EngineKind::Zip);
    EXPECT_EQ(next([](EngineContext&) { return ZIP_OK; }), ENGINE_RAN);
}

TEST(RunFrame, OtherExceptionsBecomeTheEnginesOwnErrors) {
    struct Case {
        EngineKind kind;
        bool outOfMemory;
        int code;
        int errorClass;
        const char* text;
    };
    const Case cases[] = {
        {EngineKind::Unzip, true, UNZIP_FAILED, ERR_CLASS_MEMORY, "Insufficient memory"},
        {EngineKind::Unzip, false, UNZIP_FAILED, ERR_CLASS_LOGIC, "Internal logic error"},
        {EngineKind::Zip, true, ZIP_ERR_MEMORY, ERR_CLASS_MEMORY, "Error: Out of memory (new.zip)"},
        {EngineKind::Zip, false, ZIP_ERR_LOGIC, ERR_CLASS_LOGIC, "Error: Internal logic error (new.zip)"},
    };
    for (const Case& k : cases) {
        FrameRun run(k.kind);
        run.ctx.setFallbackDetail("new.zip");
        run([&](EngineContext&) -> int {
            if (k.outOfMemory) throw std::bad_alloc();
            throw std::out_of_range("index");
        });
        EXPECT_EQ(run.result, k.code) << k.text;
        ASSERT_EQ(run.host.count(MSG_ENGINE_ERROR), 1u) << k.text;
        EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->text, k.text);
        EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->wparam, std::uint64_t(k.errorClass));
    }
}

TEST(ZipErrors, TextAndClassOfEveryCode) {
    struct Case {
        int code;
        const char* text;
        int errorClass;
    };
    const Case cases[] = {
        {2, "Unexpected end of zip file", 7004},
        {3, "Zip file structure invalid", 7004},
        {4, "Out of memory", 7001},
        {5, "Internal logic error", 7000},
        {10, "Temporary file failure - possible cause: disk full", 7004},
        {11, "Input file read failure", 7004},
        {12, "Nothing to do!", 7002},
        {13, "Missing or empty zip file", 0},
        {14, "Output file write failure - possible cause: disk full", 7004},
        {15, "Could not create output file", 7004},
        {16, "Invalid ZIP request", 7003},
        {18, "File not found or no read permission", 7004},
    };
    for (const Case& k : cases) {
        FrameRun run(EngineKind::Zip);
        run([&](EngineContext& c) -> int { c.failZip(k.code, "the detail"); });
        EXPECT_EQ(run.result, k.code);
        ASSERT_EQ(run.host.count(MSG_ENGINE_ERROR), 1u);
        EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->text, std::string("Error: ") + k.text + " (the detail)");
        EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->wparam, std::uint64_t(k.errorClass));
    }
    // A code outside the table is an internal error, never a silent one.
    EXPECT_EQ(ZipErrorText(77), "Internal logic error");
    EXPECT_EQ(ZipErrorClass(77), ERR_CLASS_LOGIC);
}

// The errno of a failure, when the engine has it, names the cause in place
// of the guess; codes without a guess keep their text.
TEST(ZipErrors, TheCauseComesFromTheErrno) {
    struct Case {
        int code;
        int error;
        const char* text;
    };
    const Case cases[] = {
        {ZIP_ERR_TEMP, EACCES, "Temporary file failure - cause: no permission to write there (a read-only directory or file)"},
        {ZIP_ERR_TEMP, EPERM, "Temporary file failure - cause: no permission to write there (a read-only directory or file)"},
        {ZIP_ERR_TEMP, EROFS, "Temporary file failure - cause: the disk is read-only"},
        {ZIP_ERR_TEMP, ENOSPC, "Temporary file failure - cause: disk full"},
        {ZIP_ERR_WRITE, EDQUOT, "Output file write failure - cause: disk full"},
        {ZIP_ERR_WRITE, EIO, "Output file write failure - cause: Input/output error"},
        {ZIP_ERR_TEMP, 0, "Temporary file failure - possible cause: disk full"},
        {ZIP_ERR_CREATE, EACCES, "Could not create output file"},
    };
    for (const Case& k : cases) {
        FrameRun run(EngineKind::Zip);
        run([&](EngineContext& c) -> int { c.failZip(k.code, "/srv/_ZXXXXXX", k.error); });
        EXPECT_EQ(run.result, k.code);
        ASSERT_EQ(run.host.count(MSG_ENGINE_ERROR), 1u);
        EXPECT_EQ(run.host.first(MSG_ENGINE_ERROR)->text, std::string("Error: ") + k.text + " (/srv/_ZXXXXXX)");
    }
}

TEST(ZipErrors, NoDetailSendsNothing) {
    FrameRun run(EngineKind::Zip);
    run([](EngineContext& c) -> int { c.failZip(ZIP_ERR_NOTHING, ""); });
    EXPECT_EQ(run.result, ZIP_ERR_NOTHING);
    EXPECT_EQ(run.host.count(MSG_ENGINE_ERROR), 0u);
}

TEST(ZipErrors, WarningsAndNonFatalErrors) {
    FrameRun run(EngineKind::Zip);
    run([](EngineContext& c) {
        c.zipWarning("name not matched: ", "*.txt");
        c.zipWarning("multiple disk information ignored");
        c.error(ERR_CLASS_NOT_EXPANDED, "not fatal");
        return ZIP_OK;
    });
    EXPECT_EQ(run.host.texts(MSG_ENGINE_WARNING),
              (std::vector<std::string>{"Warning: name not matched: *.txt", "Warning: multiple disk information ignored"}));
    EXPECT_EQ(run.host.count(MSG_ENGINE_ERROR), 1u);
    EXPECT_EQ(run.result, ZIP_OK) << "a non-fatal error does not end the run";
}

// The zip engine's warnings and errors name files and members: the name is
// quoted escaped and shortened, as every message quotes names.
TEST(ZipErrors, NamesInWarningsAndErrorsAreEscapedAndBounded) {
    const std::string name = "dir/" + std::string(4090, 'n') + "\x1b";
    FrameRun run(EngineKind::Zip);
    run([&](EngineContext& c) -> int {
        c.zipWarning("could not open for reading: ", name);
        c.failZip(ZIP_ERR_READ, name);
    });
    ASSERT_EQ(run.host.count(MSG_ENGINE_WARNING), 1u);
    const std::string warning = run.host.texts(MSG_ENGINE_WARNING)[0];
    EXPECT_TRUE(warning.starts_with("Warning: could not open for reading: dir/nnn")) << warning;
    EXPECT_TRUE(warning.ends_with("nnn\\x1b")) << warning;
    EXPECT_NE(warning.find("..."), std::string::npos);
    EXPECT_LE(warning.size(), 300u);
    const std::string error = run.host.first(MSG_ENGINE_ERROR)->text;
    EXPECT_TRUE(error.starts_with("Error: Input file read failure (dir/nnn")) << error;
    EXPECT_TRUE(error.ends_with("nnn\\x1b)")) << error;
    EXPECT_LE(error.size(), 300u);
}

// ---- Progress and pump ----

// The positions sent, and whether each was followed by a pump.
std::vector<std::uint64_t> Positions(const RecordingHost& host, bool* eachPumped = nullptr) {
    std::vector<std::uint64_t> out;
    const auto& ev = host.events();
    bool pumped = true;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (ev[i].msg != MSG_ENGINE_PROGRESS) continue;
        out.push_back(ev[i].wparam);
        if (i + 1 >= ev.size() || ev[i + 1].msg != MSG_ENGINE_PUMP) pumped = false;
    }
    if (eachPumped) *eachPumped = pumped;
    return out;
}

TEST(Progress, ReportsInUnitsOf10240BytesAndPumpsAtEveryStep) {
    FrameRun run(EngineKind::Unzip);
    run([](EngineContext& c) {
        c.progress(10239);
        EXPECT_TRUE(c.progressCount() == 10239);
        c.progress(1);          // 10,240: one unit
        c.progress(3 * 10240);  // 40,960: four
        c.progress(10239);      // not yet 10,240 more
        return UNZIP_OK;
    });
    bool pumped = false;
    EXPECT_EQ(Positions(run.host, &pumped), (std::vector<std::uint64_t>{1, 4}));
    EXPECT_TRUE(pumped);
    EXPECT_EQ(run.host.pumps(), 2);
}

TEST(Progress, SmallStepsReportAtMostOncePer10240Bytes) {
    FrameRun run(EngineKind::Unzip);
    run([](EngineContext& c) {
        for (int i = 0; i < 1000; ++i) c.progress(100);   // 100,000 bytes
        return UNZIP_OK;
    });
    const auto positions = Positions(run.host);
    ASSERT_GE(positions.size(), 8u);
    ASSERT_LE(positions.size(), 9u);   // 100,000 / 10,240 = 9.77
    for (std::size_t i = 1; i < positions.size(); ++i) EXPECT_GT(positions[i], positions[i - 1]);
}

TEST(Progress, ForcedStepsAndTheEnginesOwnForcing) {
    FrameRun unzip(EngineKind::Unzip);
    unzip([](EngineContext& c) {
        c.progress(25000);   // position 2
        c.status("Extracting a.txt");
        return UNZIP_OK;
    });
    // The unzip engine forces a step after every status text.
    const auto& ev = unzip.host.events();
    ASSERT_GE(ev.size(), 5u);
    EXPECT_EQ(ev[2].msg, unsigned{MSG_ENGINE_STATUS});
    EXPECT_EQ(ev[3].msg, unsigned{MSG_ENGINE_PROGRESS});
    EXPECT_EQ(ev[3].wparam, 2u);
    EXPECT_EQ(ev[4].msg, unsigned{MSG_ENGINE_PUMP});

    // The zip engine forces one before every text, and only against a total.
    FrameRun zip(EngineKind::Zip);
    zip([](EngineContext& c) {
        c.progress(1'000'000);
        c.text("  Adding a.txt", TextRoute::StatusOnly);   // no total yet: no step
        c.setMeterRange(50'000);                           // 4 units
        c.progress(1'000'000);
        c.text("  Adding b.txt", TextRoute::LogOnly);
        return ZIP_OK;
    });
    std::vector<unsigned> msgs;
    for (const auto& e : zip.host.events()) msgs.push_back(e.msg);
    EXPECT_EQ(msgs, (std::vector<unsigned>{MSG_ENGINE_TEXT, MSG_METER_RANGE, MSG_METER_POSITION, MSG_ENGINE_PROGRESS,
                                           MSG_ENGINE_PUMP, MSG_ENGINE_PROGRESS, MSG_ENGINE_PUMP, MSG_ENGINE_TEXT}));
    EXPECT_EQ(zip.host.wparams(MSG_METER_RANGE), std::vector<std::uint64_t>{4});
    // Positions are clipped to the range the zip engine set.
    EXPECT_EQ(zip.host.wparams(MSG_ENGINE_PROGRESS), (std::vector<std::uint64_t>{4, 4}));
    EXPECT_EQ(zip.host.texts(MSG_ENGINE_TEXT), (std::vector<std::string>{"  Adding a.txt", "  Adding b.txt"}));
    EXPECT_EQ(zip.host.wparams(MSG_ENGINE_TEXT), (std::vector<std::uint64_t>{23, 24}));
}

TEST(Progress, PositionsBeyondFourGibibytesDoNotWrap) {
    FrameRun run(EngineKind::Unzip);
    const std::uint64_t big = 6'000'000'000ULL;
    run([&](EngineContext& c) {
        c.progress(big);
        return UNZIP_OK;
    });
    EXPECT_EQ(Positions(run.host), std::vector<std::uint64_t>{big / 10240});
}

TEST(Pump, AbortAtTheInterruptionQuestionEndsTheRunWith99) {
    FrameRun run(EngineKind::Unzip);
    run.host.abortAtPump(3);
    int steps = 0;
    bool cleaned = false;
    const int ran = run([&](EngineContext& c) {
        c.atCleanup([&] { cleaned = true; });
        for (int i = 0; i < 10; ++i) {
            ++steps;
            c.progress(10240);
        }
        return UNZIP_OK;
    });
    EXPECT_EQ(ran, ENGINE_RAN);
    EXPECT_EQ(run.result, UNZIP_ABORTED);
    EXPECT_EQ(steps, 3) << "the run stops at the step whose pump brought the abort";
    EXPECT_EQ(run.host.count(MSG_ENGINE_CANCEL_QUERY), 1u);
    EXPECT_EQ(run.host.count(MSG_ENGINE_ERROR), 0u) << "an abort has no text";
    EXPECT_TRUE(cleaned);
}

TEST(Pump, ContinueResumesWhereTheRunWas) {
    FrameRun run(EngineKind::Zip);
    run.host.inputAtPump(2);
    run.host.answerCancelQuery(false);
    int steps = 0;
    run([&](EngineContext& c) {
        c.setMeterRange(10 * 10240);
        for (int i = 0; i < 10; ++i) {
            ++steps;
            c.progress(10240);
        }
        return ZIP_OK;
    });
    EXPECT_EQ(run.result, ZIP_OK);
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(run.host.count(MSG_ENGINE_CANCEL_QUERY), 1u);
    EXPECT_EQ(run.host.pumps(), 10);
}

TEST(Pump, ExplicitPumpsOfTheDirectoryWalk) {
    FrameRun run(EngineKind::Zip);
    run.host.abortAtPump(2);
    int listed = 0;
    run([&](EngineContext& c) {
        for (int entry = 1; entry <= 5000; ++entry) {
            ++listed;
            if (entry % 1000 == 0) c.pumpOrAbort();
        }
        return ZIP_OK;
    });
    EXPECT_EQ(run.result, ZIP_ABORTED);
    EXPECT_EQ(listed, 2000);
    EXPECT_EQ(run.host.count(MSG_ENGINE_PROGRESS), 0u);
}

// ---- Questions ----

TEST(Questions, OverwriteAnswersAndTheQueryAsSent) {
    FrameRun run(EngineKind::Unzip);
    for (int answer : {1, 2, 3, 4, 0, 5, -1}) run.host.answerOverwrite(answer);
    std::vector<OverwriteAnswer> got;
    run([&](EngineContext& c) {
        const OverwriteQuery q{"/out/a.txt", 0x58A1'6000u, 5'000'000'000ULL, "docs/a.txt", 0x58A2'0000u,
                               ENGINE_UNKNOWN_SIZE, 1};
        for (int i = 0; i < 7; ++i) got.push_back(c.askOverwrite(q));
        return UNZIP_OK;
    });
    EXPECT_EQ(got, (std::vector<OverwriteAnswer>{OverwriteAnswer::Yes, OverwriteAnswer::YesToAll, OverwriteAnswer::No,
                                                 OverwriteAnswer::Cancel, OverwriteAnswer::Cancel,
                                                 OverwriteAnswer::Cancel, OverwriteAnswer::Cancel}));
    const auto* e = run.host.first(MSG_ENGINE_OVERWRITE);
    ASSERT_TRUE(e && e->query);
    EXPECT_EQ(e->query->existingPath, "/out/a.txt");
    EXPECT_EQ(e->query->existingDateTime, 0x58A16000u);
    EXPECT_EQ(e->query->existingSize, 5'000'000'000ULL);
    EXPECT_EQ(e->query->memberName, "docs/a.txt");
    EXPECT_EQ(e->query->memberDateTime, 0x58A20000u);
    EXPECT_EQ(e->query->memberSize, ENGINE_UNKNOWN_SIZE);
    EXPECT_TRUE(e->query->allowYesToAll);
}

TEST(Questions, FileInUse) {
    FrameRun run(EngineKind::Unzip);
    run.host.answerFileInUse(true);
    run.host.answerFileInUse(false);
    std::vector<bool> got;
    run([&](EngineContext& c) {
        got.push_back(c.askSkipFileInUse("/out/prog"));
        got.push_back(c.askSkipFileInUse("/out/prog"));
        return UNZIP_OK;
    });
    EXPECT_EQ(got, (std::vector<bool>{true, false}));
    EXPECT_EQ(run.host.texts(MSG_ENGINE_FILE_IN_USE), (std::vector<std::string>{"/out/prog", "/out/prog"}));
}

TEST(Questions, AHostThatAnswersNothing) {
    EngineContext ctx(EngineKind::Unzip, nullptr, nullptr, nullptr);
    std::int32_t result = -1;
    OverwriteAnswer answer = OverwriteAnswer::Yes;
    RunEngine(ctx, &result, [&](EngineContext& c) {
        c.status("Extracting a");
        for (int i = 0; i < 20; ++i) c.progress(10240);   // no pump can abort
        const OverwriteQuery q{};
        answer = c.askOverwrite(q);
        return UNZIP_OK;
    });
    EXPECT_EQ(result, UNZIP_OK);
    EXPECT_EQ(answer, OverwriteAnswer::Cancel);
}

}  // namespace
}  // namespace orvane::engine
