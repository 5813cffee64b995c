// The adapters: which jobs go to the external programs, the request they
// fill from the open archive and the settings, the output-log lines, the
// busy text, the compression mapping, and what follows a run (beep, the
// warnings question). The entry points are replaced by recorders for most
// cases; the real library answers where its own behaviour matters.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/adapters/standard_host.h"
#include "engine/namelist.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/outlog.h"
#include "support/recording_host.h"
#include "support/reset.h"
#include "support/scripted_ui.h"
#include "support/testdata.h"
#include "support/zip_builder.h"
#include "support/ziptools.h"

namespace orvane {
namespace {

using orvane::testing::ProgramStopped;
using orvane::testing::RecordingHost;
using orvane::testing::ResetProgramState;
using orvane::testing::ScriptedUi;
using orvane::testing::TempDir;
using Lines = std::vector<std::string>;

// What a recorder saw of a request, copied while the call was going on.
struct SeenUnzip {
    int kind = 0;
    std::string archive;
    std::optional<std::string> target;
    Lines names;
    // Kept apart from names because the copied vector is empty both for a null list and for a list
    // without names, and a null list asks the engine for every member.
    bool namesNull = true;
    // The fields the adapter fills with 0 or 1 start at -1, so a field that was not copied cannot
    // pass for a real 0.
    int usePaths = -1, overwrite = -1;
    std::uint64_t startOffset = 0;
    int dosAlloc = -1, lowercaseNames = -1, skipEmpty = -1;
    std::uint32_t kindValue = 0;
    bool hostSet = false;
    // Read from Services().busy inside the call. The tests pair it with a look at the same flag
    // after the return, when it must be false again.
    bool busyDuringRun = false;
    // The host's status lines at the moment the engine is entered, which shows what the user could
    // read before any work began.
    Lines statusLinesBefore;
};

struct SeenZip {
    int recurse = -1, move = -1, storePaths = -1, method = -2, level = -1, action = -1;
    std::optional<std::string> tempDir;
    std::string archive;
    Lines names;
    // Kept for comparing addresses, to prove that a caller's list was handed on and not copied.
    // The list may be gone once the run is over, so the names are read from the copy above.
    const NameList* namesPointer = nullptr;
    int dosAlloc = -1, dosNames = -1, exactNames = -1;
    bool hostSet = false;
    bool busyDuringRun = false;
    Lines statusLinesBefore;
};

// The recorders' script: what the "engine" does while it runs.
struct Script {
    // What the recorders return. With ENGINE_RAN they also store result in the request and call
    // the matching function below; with another value, such as ENGINE_BUSY, they leave the request
    // as the adapter filled it.
    int ran = ENGINE_RAN;
    int result = 0;
    // Called after the result is stored and while the adapter still waits for the engine. It can
    // send messages through the request, change the services or let an exception pass through the
    // adapter.
    std::function<void(UnzipRequest&)> duringUnzip;
    std::function<void(ZipRequest&)> duringZip;
    int unzipCalls = 0, zipCalls = 0;
    SeenUnzip unzip;
    SeenZip zip;
    // Null in tests that put another host in place; the recorders then take no copy of the status
    // lines.
    RecordingHost* host = nullptr;
};
// The recorders receive nothing but the request, so they reach the running test's script through
// this pointer. SetUp sets it before the recorders are installed and TearDown clears it before the
// fixture, which owns the script, is destroyed.
Script* g_script = nullptr;

// Copies the request into the script before anything can change it, then plays the engine's part.
// Everything is copied by value, since the strings and the name list belong to the caller and need
// not outlive the call.
int RecordUnzip(UnzipRequest* r) {
    Script& s = *g_script;
    ++s.unzipCalls;
    SeenUnzip& u = s.unzip;
    u.kind = r->kind;
    u.archive = r->archive ? r->archive : "";
    // A null target leaves the field untouched, so it is empty only when no earlier run in the
    // same test had a target.
    if (r->target) u.target = r->target;
    u.names = OwnedNameList::Names(r->names);
    u.namesNull = r->names == nullptr;
    u.usePaths = r->usePaths;
    u.overwrite = r->overwrite;
    u.startOffset = r->startOffset;
    u.dosAlloc = r->dosAlloc;
    u.lowercaseNames = r->lowercaseNames;
    u.skipEmpty = r->skipEmpty;
    u.kindValue = r->kindValue;
    u.hostSet = r->host != nullptr && r->send != nullptr;
    u.busyDuringRun = Services().busy;
    if (s.host) u.statusLinesBefore = s.host->statusLines();
    // A busy engine writes no result. The adapter then has to supply one itself, which the two
    // busy tests check.
    if (s.ran == ENGINE_RAN) {
        r->result = s.result;
        if (s.duringUnzip) s.duringUnzip(*r);
    }
    return s.ran;
}

int RecordZip(ZipRequest* r) {
    Script& s = *g_script;
    ++s.zipCalls;
    SeenZip& z = s.zip;
    z.recurse = r->recurse;
    z.move = r->move;
    z.storePaths = r->storePaths;
    z.method = r->method;
    z.level = r->level;
    z.action = r->action;
    // As with the unzip target, a null directory does not erase what an earlier run left. A test
    // that expects none after a run that had one must reset the field first.
    if (r->tempDir) z.tempDir = r->tempDir;
    z.archive = r->archive ? r->archive : "";
    z.names = OwnedNameList::Names(r->names);
    z.namesPointer = r->names;
    z.dosAlloc = r->dosAlloc;
    z.dosNames = r->dosNames;
    z.exactNames = r->exactNames;
    z.hostSet = r->host != nullptr && r->send != nullptr;
    z.busyDuringRun = Services().busy;
    if (s.host) z.statusLinesBefore = s.host->statusLines();
    if (s.ran == ENGINE_RAN) {
        r->result = s.result;
        if (s.duringZip) s.duringZip(*r);
    }
    return s.ran;
}

// Sends a message through the request's callback, as an engine does.
template <class Request>
void Send(Request& r, unsigned msg, std::uintptr_t wparam, const char* text) {
    // The text travels as an integer and the receiver turns it back into a pointer, so it must
    // stay alive until the callback returns.
    r.send(r.host, msg, wparam, reinterpret_cast<std::intptr_t>(text));
}

class SelectionHost : public ListHost {
public:
    // Positions in the display order, not in the order of the archive's entries; the two differ
    // once the list has been sorted.
    std::set<std::size_t> selected;
    int titles = 0;
    bool isSelected(std::size_t position) const override { return selected.count(position) != 0; }
    void setTitle() override { ++titles; }
};

class AdapterTest : public ::testing::Test {
protected:
    // The reset comes first so that it cannot undo what follows. After it the program's globals
    // point at members of this fixture: the list window, the engine host and the recorders'
    // script.
    void SetUp() override {
        ResetProgramState();
        SetListHost(&list);
        script.host = &host;
        g_script = &script;
        Adapters().host = &host;
        Adapters().unzip = &RecordUnzip;
        Adapters().zip = &RecordZip;
        Options().internalUnzip = 1;
        Options().internalZip = 1;
        // Tracing is on in every test, into a file in the test's own directory, so that Trace()
        // has something to read.
        Services().traceOn = true;
        Services().tracePath = (dir / "trace.log").string();
        OpenZip();
    }
    // The reset is needed after the test as well, because the globals still point at the fixture's
    // members, which are about to be destroyed.
    void TearDown() override {
        g_script = nullptr;
        ResetProgramState();
    }

    void OpenZip() {
        OpenArchive& a = Open();
        a.path = (dir / "work.zip").string();
        a.kind = KIND_ZIP;
    }
    // Adds an entry at the end of both the archive order and the display order. The returned
    // reference stays valid when more entries are added, since the entry lives on the heap and the
    // lists hold only pointers to it.
    ArchiveEntry& Add(std::string path, std::uint64_t size, std::uint32_t dateTime = 0) {
        auto e = std::make_unique<ArchiveEntry>();
        e->path = std::move(path);
        e->size = size;
        e->date_time = dateTime;
        const std::size_t slash = e->path.find_last_of('/');
        // The offset of the name behind the last "/": 5 for "docs/a.txt", 0 for a name without
        // one. A backslash is not looked for, so "docs\a.txt" also gives 0.
        e->name_offset = slash == std::string::npos ? 0 : static_cast<std::uint32_t>(slash + 1);
        ArchiveEntry& ref = *e;
        EntryList& l = Open().list;
        // The plain pointer must be taken before the next line moves the owner away; afterwards
        // e.get() would be null.
        l.display.push_back(e.get());
        l.entries.push_back(std::move(e));
        return ref;
    }
    // Reads the trace file through a second stream, which sees only what has reached the file.
    // Without the flush, lines still in the stdio buffer would be missing.
    std::string Trace() {
        std::fflush(Services().traceFile);
        std::ifstream in(Services().tracePath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs an extraction with the usual arguments. By default it goes to /out/ with paths, without
    // overwriting, for every member; nullopt as the target turns it into a test run.
    int Extract(std::optional<std::string_view> target = std::string_view("/out/"), bool usePaths = true,
                bool overwrite = false, std::optional<std::string_view> member = std::nullopt,
                const ListHost* listWindow = nullptr) {
        // A value no test expects from an engine, so that a result the adapter did not touch can
        // be told from one it wrote.
        result = -777;
        return RunUnzipEngine(listWindow, member, target, usePaths, overwrite, result);
    }

    TempDir dir;
    ScriptedUi ui;
    RecordingHost host;
    SelectionHost list;
    Script script;
    int result = -777;
};

// ---- Which jobs the engines may do ----

TEST_F(AdapterTest, JobsTheUnzipEngineLeavesToTheExternalProgram) {
    struct Case {
        const char* what;
        ArchiveKind kind;
        // Runs after the archive is open and has its one member, so it can change the archive, the
        // settings or the programs for this row alone.
        std::function<void()> setUp;
        bool engine;
    };
    // Three conditions send a ZIP archive away whatever is configured: the internal engine
    // switched off, disk spanning and a method not built in. Foreign methods, encryption and
    // passwords do so only when PKUNZIP is configured, because otherwise the internal engine is
    // the best there is. The old kinds depend on their own program, not on the switch.
    const Case cases[] = {
        {"a plain ZIP archive", KIND_ZIP, [] {}, true},
        {"internal unzip off", KIND_ZIP, [] { Options().internalUnzip = 0; }, false},
        {"spans disks", KIND_ZIP, [] { Open().zip.needs_external_unzip = true; }, false},
        {"method not built in", KIND_ZIP, [] { Open().zip.method_not_built_in = true; }, false},
        {"another archiver's method (bzip2, ...), no PKUNZIP", KIND_ZIP,
         [] { Open().zip.method_of_other_archivers = true; }, true},
        {"another archiver's method with PKUNZIP configured", KIND_ZIP,
         [] {
             Open().zip.method_of_other_archivers = true;
             CurrentSettings().programs.pkunzip = "/opt/pkunzip";
         },
         false},
        {"PKUNZIP configured, classic methods only", KIND_ZIP,
         [] { CurrentSettings().programs.pkunzip = "/opt/pkunzip"; }, true},
        {"an encrypted member", KIND_ZIP, [] { Open().list.any_encrypted = true; }, true},
        {"a password set", KIND_ZIP, [] { Open().password = "secret"; }, true},
        {"an encrypted member, PKUNZIP configured", KIND_ZIP,
         [] {
             Open().list.any_encrypted = true;
             CurrentSettings().programs.pkunzip = "/opt/dos/pkunzip.exe";
         },
         false},
        {"a password set, PKUNZIP configured", KIND_ZIP,
         [] {
             Open().password = "secret";
             CurrentSettings().programs.pkunzip = "/opt/dos/pkunzip.exe";
         },
         false},
        {"a password set, only PKZIP configured (not unzip's business)", KIND_ZIP,
         [] {
             Open().password = "secret";
             CurrentSettings().programs.pkzip = "/opt/dos/pkzip.exe";
         },
         true},
        {"method above 6 but built in (deflate)", KIND_ZIP, [] { Open().zip.method_above_6 = true; }, true},
        {"internal zip off (not unzip's business)", KIND_ZIP, [] { Options().internalZip = 0; }, true},
        {"TAR", KIND_TAR, [] {}, true},
        {"TAR with internal unzip off", KIND_TAR, [] { Options().internalUnzip = 0; }, true},
        {"gzip", KIND_GZIP, [] {}, true},
        {"Microsoft compress", KIND_MSCOMPRESS, [] { Options().internalUnzip = 0; }, true},
        // The old kinds are ours unless the user chose a program for them.
        {"LZH, no program", KIND_LZH, [] {}, true},
        {"ARJ, no program", KIND_ARJ, [] {}, true},
        {"ARC, no program", KIND_ARC, [] {}, true},
        {"LZH with LHA configured", KIND_LZH, [] { CurrentSettings().programs.lha = "/usr/bin/lha"; }, false},
        {"ARJ with ARJ configured", KIND_ARJ, [] { CurrentSettings().programs.arj = "/usr/bin/arj"; }, false},
        {"ARC with ARC configured", KIND_ARC, [] { CurrentSettings().programs.arc = "/usr/bin/arc"; }, false},
        {"LZH, internal unzip off (not the old kinds' switch)", KIND_LZH, [] { Options().internalUnzip = 0; },
         true},
        {"no archive", KIND_NONE, [] {}, false},
    };
    for (const Case& c : cases) {
        // Whatever the previous row changed must be gone, including configured programs and the
        // password, or it would decide this row too.
        ResetOpenArchive();
        ResetSettings();
        Options().internalUnzip = 1;
        Options().internalZip = 1;
        OpenZip();
        Open().kind = c.kind;
        Add("a.txt", 10);
        c.setUp();
        script.unzipCalls = 0;
        ResetOutputLog();
        // A line put there beforehand shows whether a job that is turned down leaves the log
        // alone. The external program's run has still to come, and the adapter must not have begun
        // a new log for it.
        AppendOutputLine("the previous operation");
        const int ran = Extract();
        // The return value tells who does the job: 1 when the adapter dealt with it, 0 when the
        // caller must start the external program.
        EXPECT_EQ(ran, c.engine ? 1 : 0) << c.what;
        EXPECT_EQ(script.unzipCalls, c.engine ? 1 : 0) << c.what;
        if (!c.engine) {
            EXPECT_EQ(OutputLog().lines, Lines{"the previous operation"}) << c.what << ": nothing touched";
            EXPECT_EQ(result, -777) << c.what;
        }
    }
}

TEST_F(AdapterTest, JobsTheZipEngineLeavesToTheExternalProgram) {
    struct Case {
        const char* what;
        ArchiveKind kind;
        std::function<void()> setUp;
        bool engine;
    };
    // The zip side takes KIND_ZIP and no other kind in this table. Which program counts depends on
    // the condition: foreign methods look at PKUNZIP, as on the unzip side, while encryption and
    // passwords look at PKZIP.
    const Case cases[] = {
        {"a plain ZIP archive", KIND_ZIP, [] {}, true},
        {"internal zip off", KIND_ZIP, [] { Options().internalZip = 0; }, false},
        {"internal unzip off (not zip's business)", KIND_ZIP, [] { Options().internalUnzip = 0; }, true},
        {"spans disks", KIND_ZIP, [] { Open().zip.needs_external_unzip = true; }, false},
        {"unknown method", KIND_ZIP, [] { Open().zip.method_not_built_in = true; }, false},
        {"another archiver's method (copied as it is), no PKUNZIP", KIND_ZIP,
         [] { Open().zip.method_of_other_archivers = true; }, true},
        {"another archiver's method with PKUNZIP configured", KIND_ZIP,
         [] {
             Open().zip.method_of_other_archivers = true;
             CurrentSettings().programs.pkunzip = "/opt/pkunzip";
         },
         false},
        {"an encrypted member", KIND_ZIP, [] { Open().list.any_encrypted = true; }, true},
        {"a password set", KIND_ZIP, [] { Open().password = "secret"; }, true},
        {"an encrypted member, PKZIP configured", KIND_ZIP,
         [] {
             Open().list.any_encrypted = true;
             CurrentSettings().programs.pkzip = "/opt/dos/pkzip.exe";
         },
         false},
        {"a password set, PKZIP configured", KIND_ZIP,
         [] {
             Open().password = "secret";
             CurrentSettings().programs.pkzip = "/opt/dos/pkzip.exe";
         },
         false},
        {"a spanning setting (no program here spans disks)", KIND_ZIP, [] { Options().spanMode = 2; }, true},
        {"LZH", KIND_LZH, [] {}, false},
        {"ARJ", KIND_ARJ, [] {}, false},
        {"TAR", KIND_TAR, [] {}, false},
        {"gzip", KIND_GZIP, [] {}, false},
    };
    for (const Case& c : cases) {
        ResetOpenArchive();
        ResetSettings();
        Options().internalUnzip = 1;
        Options().internalZip = 1;
        OpenZip();
        Open().kind = c.kind;
        c.setUp();
        script.zipCalls = 0;
        ResetOutputLog();
        AppendOutputLine("the previous operation");
        // RunZipEngine is called directly here, without a helper like Extract, so the marker value
        // has to be set by hand.
        result = -777;
        const int ran = RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false);
        EXPECT_EQ(ran, c.engine ? 1 : 0) << c.what;
        EXPECT_EQ(script.zipCalls, c.engine ? 1 : 0) << c.what;
        if (!c.engine) {
            EXPECT_EQ(OutputLog().lines, Lines{"the previous operation"}) << c.what;
            EXPECT_EQ(result, -777) << c.what;
        }
    }
}

// ---- RunUnzipEngine ----

TEST_F(AdapterTest, ExtractionFillsTheRequestAndTheLog) {
    Add("docs\\a.txt", 30000);
    Add("src/b.c", 40000);
    Add("c.bin", kUnknownSize);
    Add("d.txt", 50000);
    list.selected = {0, 2, 3};
    Open().data_offset = 20000;
    // Reaches the request as skipEmpty, checked below.
    Open().zip.dir_without_slash = true;
    CurrentSettings().dosAlloc = 3;
    Options().lowercaseNames = 1;
    // Set in advance so that the clearing at the start of the run can be seen.
    MarkOutputWarnings();
    script.result = UNZIP_DIRECTORY_FAILED;

    // The return value is 1 although the engine reports a failure: it says that the job was
    // handled, while result says how it went.
    EXPECT_EQ(Extract("/out/", true, false, std::nullopt, &list), 1);
    EXPECT_EQ(result, UNZIP_DIRECTORY_FAILED) << "the engine's result is copied out";
    const SeenUnzip& u = script.unzip;
    EXPECT_EQ(u.kind, KIND_ZIP);
    EXPECT_EQ(u.archive, Open().path);
    EXPECT_EQ(u.target, "/out/");
    EXPECT_EQ(u.names, (Lines{"docs/a.txt", "c.bin", "d.txt"})) << "selected entries, in display order, with /";
    EXPECT_EQ(u.usePaths, 1);
    EXPECT_EQ(u.overwrite, 0);
    EXPECT_EQ(u.startOffset, 20000u);
    EXPECT_EQ(u.skipEmpty, 1);
    EXPECT_EQ(u.dosAlloc, 3);
    EXPECT_EQ(u.lowercaseNames, 1);
    EXPECT_TRUE(u.hostSet);
    EXPECT_TRUE(u.busyDuringRun);
    EXPECT_EQ(u.statusLinesBefore, Lines{"Searching ..."});
    EXPECT_FALSE(Services().busy);

    EXPECT_EQ(OutputLog().lines, (Lines{"Extracting to /out/", "Use Path: yes   Overlay Files: no"}));
    EXPECT_FALSE(OutputLog().warnings) << "the warnings mark is cleared at the start";
    const std::string trace = Trace();
    EXPECT_NE(trace.find("Extracting to /out/\nUse Path: yes   Overlay Files: no\n"), std::string::npos);
    EXPECT_NE(trace.find("unzip dosalloc 3 3"), std::string::npos);

    // The meter: range and start before the run, the full position after.
    EXPECT_EQ(host.wparams(MSG_METER_RANGE), std::vector<std::uint64_t>{80000 / 10240});
    EXPECT_EQ(host.wparams(MSG_METER_POSITION), (std::vector<std::uint64_t>{0, 80000 / 10240}));
    EXPECT_EQ(host.meterHidden(), 1);
    EXPECT_EQ(list.titles, 1);
}

TEST_F(AdapterTest, SelectedNamesFollowTheDisplayOrder) {
    Add("z\\last.txt", 1);
    Add("a/first.txt", 2);
    Add("m.txt", kUnknownSize);
    // The list was sorted: display order differs from the archive's order.
    EntryList& l = Open().list;
    std::swap(l.display[0], l.display[1]);
    // All three are selected, so the order of the names below can come only from the display list.
    list.selected = {0, 1, 2};
    OwnedNameList names;
    std::uint64_t total = 0;
    ASSERT_TRUE(NameListFromSelection(list, names, &total));
    EXPECT_EQ(names.names(), (Lines{"a/first.txt", "z/last.txt", "m.txt"}));
    // 1 + 2, with nothing added for the entry of unknown size.
    EXPECT_EQ(total, 3u);
    // The list to fill must be empty.
    EXPECT_THROW(NameListFromSelection(list, names), ProgramStopped);
}

TEST_F(AdapterTest, TestingAllMembers) {
    Add("a", 10240 * 3);
    Add("b", kUnknownSize);
    Add("c", 10240 * 2);
    EXPECT_EQ(Extract(std::nullopt, false, true), 1);
    EXPECT_FALSE(script.unzip.target) << "no target: test mode";
    EXPECT_TRUE(script.unzip.namesNull) << "no names: every member";
    EXPECT_EQ(OutputLog().lines, Lines{"Testing ..."});
    // Every member counts, since there is no selection: 30720 + 20480 = 51200 bytes, or 5 steps of
    // 10240. The member of unknown size adds nothing.
    EXPECT_EQ(host.wparams(MSG_METER_RANGE), std::vector<std::uint64_t>{5});
    EXPECT_EQ(Trace().find("Testing"), std::string::npos) << "the test line goes to the output log only";
}

TEST_F(AdapterTest, OneMemberByName) {
    Add("docs/a.txt", 20480);
    Add("docs/b.txt", 99999);
    // The caller may name the member with a backslash; the request carries it with "/".
    EXPECT_EQ(Extract("/out/", false, true, std::string_view("docs\\a.txt")), 1);
    EXPECT_EQ(script.unzip.names, Lines{"docs/a.txt"});
    EXPECT_EQ(OutputLog().lines.at(1), "Use Path: no   Overlay Files: yes");
    // The member's own size sets the meter when the list knows it.
    EXPECT_EQ(Extract("/out/", false, true, std::string_view("docs/a.txt")), 1);
    // 20480 / 10240 = 2. With docs/b.txt counted as well it would be 11. The last value is taken
    // because the first call announced a range too.
    EXPECT_EQ(host.wparams(MSG_METER_RANGE).back(), 2u);
}

TEST_F(AdapterTest, ASelectionOfNothingNeverBecomesEveryMember) {
    Add("a", 1);
    Add("b", 1);
    list.selected.clear();
    // An empty selection has to be caught before the engine is called, because a request without
    // names means every member. The adapter returns 1 with result 0: the job counts as done, and
    // the caller does not pass it to an external program.
    EXPECT_EQ(Extract("/out/", true, true, std::nullopt, &list), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(script.unzipCalls, 0);
}

// kindValue is one field whose meaning depends on the kind: the tarCrLf option for TAR, the
// member's time for gzip, the member's size for Microsoft compress.
TEST_F(AdapterTest, KindValuesOfTarGzipAndMicrosoftCompress) {
    Open().kind = KIND_TAR;
    Add("x/y.txt", 100);
    Options().tarCrLf = 1;
    Extract();
    EXPECT_EQ(script.unzip.kind, KIND_TAR);
    EXPECT_EQ(script.unzip.kindValue, 1u);
    Options().tarCrLf = 0;
    Extract();
    EXPECT_EQ(script.unzip.kindValue, 0u);

    // gzip: the single member's name and time; the meter counts the file.
    ResetOpenArchive();
    Open().kind = KIND_GZIP;
    Open().path = (dir / "notes.txt.gz").string();
    Open().data_offset = 18;
    {
        // The file must exist here, because the member's size is unknown and the meter takes the
        // size of the archive on disk: 50000 / 10240 = 4. The recorder does not open it, so its
        // content need not be gzip data.
        std::ofstream f(Open().path, std::ios::binary);
        f << std::string(50000, 'z');
    }
    Add("notes.txt", kUnknownSize, 0x5A216000u);
    Extract();
    EXPECT_EQ(script.unzip.kind, KIND_GZIP);
    EXPECT_EQ(script.unzip.names, Lines{"notes.txt"});
    EXPECT_EQ(script.unzip.kindValue, 0x5A216000u);
    EXPECT_EQ(script.unzip.startOffset, 18u);
    EXPECT_EQ(host.wparams(MSG_METER_RANGE).back(), 50000u / 10240);

    // Microsoft compress: the expanded size the header announces.
    ResetOpenArchive();
    Open().kind = KIND_MSCOMPRESS;
    Open().path = (dir / "setup.ex_").string();
    // The time differs from the size, so the check on kindValue shows that the size is sent for
    // this kind and not the time, as it is for gzip.
    Add("setup.exe", 123456, 0x1234u);
    Extract();
    EXPECT_EQ(script.unzip.kind, KIND_MSCOMPRESS);
    EXPECT_EQ(script.unzip.names, Lines{"setup.exe"});
    EXPECT_EQ(script.unzip.kindValue, 123456u);
}

TEST_F(AdapterTest, BusyEngineForUnzip) {
    Add("a", 1);
    script.ran = ENGINE_BUSY;
    // No external unzip program: the busy text, and a result that is not success.
    EXPECT_EQ(Extract(), 1);
    // The recorder wrote no result, so this 1 comes from the adapter; had it been left alone it
    // would still be -777.
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(ui.last());
    EXPECT_EQ(ui.last()->helpTopic, 109);
    EXPECT_EQ(ui.last()->icon, MsgIcon::Error);
    EXPECT_NE(ui.last()->text.find(kEngineBusyText), std::string::npos);
    // With one configured, the job goes to it.
    ui.clear();
    CurrentSettings().programs.pkunzip = "unzip";
    // A configured PKUNZIP does not keep a plain ZIP archive from the internal engine. Here it is
    // the busy answer that makes the adapter return 0, and without a message, since the job can
    // still be done.
    EXPECT_EQ(Extract(), 0);
    EXPECT_TRUE(ui.messages().empty());
}

// ---- RunZipEngine ----

TEST_F(AdapterTest, OperationsActionsAndLogLines) {
    struct Case {
        int operation;
        // The two settings before the run; the next row holds what the request must contain. They
        // differ for delete, which recurses even when the setting is off.
        int recurse, saveDirInfo;
        int action, move, expectRecurse;
        const char* status;
        const char* logLine;
    };
    // Move has no action of its own: it is an add with the move flag set. Delete uses neither
    // option as the user set it, so its log line leaves both out.
    const Case cases[] = {
        {ZIPOP_ADD, 1, 0, ZIP_ACTION_ADD, 0, 1, "Searching ...", "Action: Add Recurse: yes Save Full Path: no"},
        {ZIPOP_FRESHEN, 0, 1, ZIP_ACTION_FRESHEN, 0, 0, "Searching ...", "Action: Freshen Recurse: no Save Full Path: yes"},
        {ZIPOP_MOVE, 1, 1, ZIP_ACTION_ADD, 1, 1, "Searching ...", "Action: Move Recurse: yes Save Full Path: yes"},
        {ZIPOP_UPDATE, 0, 0, ZIP_ACTION_UPDATE, 0, 0, "Searching ...", "Action: Update Recurse: no Save Full Path: no"},
        {ZIPOP_DELETE, 0, 1, ZIP_ACTION_DELETE, 0, 1, "Deleting", "Action: Delete"},
    };
    for (const Case& c : cases) {
        Options().recurse = c.recurse;
        Options().saveDirInfo = c.saveDirInfo;
        // The setting for no compression. It makes the delete case telling: a request that
        // followed the setting would say store, not deflate.
        Options().zipCompression = 4;
        // Otherwise the status lines of the earlier rows would still be in the recorder's copy.
        host.clear();
        EXPECT_EQ(RunZipEngine(c.operation, "a.txt", nullptr, result, false), 1) << c.logLine;
        const SeenZip& z = script.zip;
        EXPECT_EQ(z.action, c.action) << c.logLine;
        EXPECT_EQ(z.move, c.move) << c.logLine;
        EXPECT_EQ(z.recurse, c.expectRecurse) << c.logLine;
        EXPECT_EQ(z.storePaths, c.saveDirInfo) << c.logLine;
        EXPECT_EQ(z.statusLinesBefore, Lines{c.status}) << c.logLine;
        // The log holds this one line, so each run starts it afresh. The trace keeps growing, and
        // gets the status text after the log line as well.
        EXPECT_EQ(OutputLog().lines, Lines{c.logLine});
        EXPECT_NE(Trace().find(std::string(c.logLine) + "\n" + c.status + "\n"), std::string::npos) << c.logLine;
        if (c.operation == ZIPOP_DELETE) {
            EXPECT_EQ(z.method, ZIP_METHOD_DEFLATE) << "delete takes no compression";
            EXPECT_EQ(z.level, 0);
        }
    }
}

TEST_F(AdapterTest, CompressionMapping) {
    struct Case {
        int setting;
        int method, level;
    };
    const Case cases[] = {
        {0, ZIP_METHOD_DEFLATE, 9},   // Maximum (slowest)
        {1, ZIP_METHOD_DEFLATE, 5},   // Normal
        {2, ZIP_METHOD_DEFLATE, 3},   // Fast
        {3, ZIP_METHOD_DEFLATE, 1},   // Super Fast
        {4, ZIP_METHOD_STORE, 0},     // None
        {-1, ZIP_METHOD_DEFLATE, 5},  // damaged settings
        {9, ZIP_METHOD_DEFLATE, 5},
    };
    for (const Case& c : cases) {
        // The mapping is tested by itself and then through a request. Values outside 0 to 4 fall
        // back to Normal.
        const ZipCompression m = MapZipCompression(c.setting);
        EXPECT_EQ(m.method, c.method) << c.setting;
        EXPECT_EQ(m.level, c.level) << c.setting;
        Options().zipCompression = static_cast<std::int16_t>(c.setting);
        // An update, because a delete would ignore the setting.
        RunZipEngine(ZIPOP_UPDATE, "a.txt", nullptr, result, false);
        EXPECT_EQ(script.zip.method, c.method) << c.setting;
        EXPECT_EQ(script.zip.level, c.level) << c.setting;
    }
}

TEST_F(AdapterTest, NamesArchiveWorkDirectoryAndDosNames) {
    CurrentSettings().dosAlloc = 7;
    RunZipEngine(ZIPOP_ADD, "\"my file.txt\",docs/*.txt\tb.c", nullptr, result, true);
    const SeenZip& z = script.zip;
    // Commas and tabs separate the names and blanks inside quotes do not; the quotes themselves
    // are dropped. The pattern is handed on as it stands, for the engine to expand.
    EXPECT_EQ(z.names, (Lines{"my file.txt", "docs/*.txt", "b.c"}));
    EXPECT_EQ(z.archive, Open().path);
    EXPECT_EQ(z.dosNames, 1);
    EXPECT_EQ(z.dosAlloc, 7);
    EXPECT_TRUE(z.hostSet);
    EXPECT_TRUE(z.busyDuringRun);
    EXPECT_FALSE(Services().busy);
    EXPECT_EQ(host.meterHidden(), 1);
    EXPECT_EQ(list.titles, 1);
    EXPECT_FALSE(z.tempDir) << "no work directory set";
    EXPECT_NE(Trace().find("zip dosalloc 7 7"), std::string::npos);

    // A list given by the caller is used as it is.
    OwnedNameList given;
    // If this name were put through the splitting that typed names get, the comma would cut it in
    // two.
    ASSERT_TRUE(given.add("with blank, and comma.txt"));
    RunZipEngine(ZIPOP_DELETE, std::nullopt, given.get(), result, false);
    EXPECT_EQ(script.zip.namesPointer, given.get());
    EXPECT_EQ(script.zip.names, Lines{"with blank, and comma.txt"});

    // The work directory: always, or only for removable media.
    CurrentSettings().workDir = (dir / "work").string();
    CurrentSettings().workDirRemovableOnly = false;
    RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false);
    EXPECT_EQ(script.zip.tempDir, CurrentSettings().workDir);
    CurrentSettings().workDirRemovableOnly = true;
    // RecordZip stores a directory only when there is one, so the value of the run before would
    // otherwise stay and look like an answer.
    script.zip.tempDir.reset();
    RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false);
    // The archive's own path decides, so the expected value follows whatever drive the temporary
    // directory is on.
    EXPECT_EQ(script.zip.tempDir.has_value(), IsRemovableDrive(Open().path));
}

TEST_F(AdapterTest, SelectedMembersAreDeletedByTheirLiteralNames) {
    Add("a*.txt", 1);
    Add("abc.txt", 1);
    Add("docs\\x.", 1);
    Add("x", 1);
    // Read as a pattern, the first name would also match abc.txt, which is not selected. The
    // exactNames flag tells the engine to compare the names as they are.
    list.selected = {0, 2};
    EXPECT_EQ(RunZipDeleteSelection(list, result), 1);
    const SeenZip& z = script.zip;
    EXPECT_EQ(z.action, ZIP_ACTION_DELETE);
    EXPECT_EQ(z.exactNames, 1);
    EXPECT_EQ(z.names, (Lines{"a*.txt", "docs/x."})) << "the stored names, with \"/\" between directories";
    EXPECT_EQ(z.statusLinesBefore, Lines{"Deleting"});

    // Typed specifications and the other operations keep their patterns.
    RunZipEngine(ZIPOP_DELETE, "a*.txt", nullptr, result, false);
    // Patterns are the default; the literal comparison has to be asked for, as the last call here
    // does.
    EXPECT_EQ(script.zip.exactNames, 0);
    RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false);
    EXPECT_EQ(script.zip.exactNames, 0);
    RunZipEngine(ZIPOP_DELETE, "a*.txt", nullptr, result, false, ZipNames::Literal);
    EXPECT_EQ(script.zip.exactNames, 1);
}

TEST_F(AdapterTest, DeletingTheSelectionWithTheRealEngine) {
    // Brings back the real entry points. The host must be put in place afterwards, because the
    // reset replaces it too.
    ResetAdapters();
    Adapters().host = &host;
    script.host = nullptr;
    // Each name to be deleted has a neighbour that a loose comparison would take with it: abc.txt
    // and axe.txt for "a*.txt", x for "x.", docs/readme.txt for "docs". Those must survive.
    const std::vector<std::string> stored = {"a*.txt", "abc.txt", "axe.txt", "x.", "x", "dir\\back.txt",
                                             "dir/keep.txt", "docs", "docs/readme.txt"};
    std::vector<testing::BuildMember> members;
    for (const std::string& n : stored) {
        testing::BuildMember m;
        m.name = n;
        m.data = "data of " + n;
        members.push_back(m);
        // The list gets the same names in the same order as the archive, so the positions selected
        // below fit both.
        Add(n, static_cast<std::uint32_t>(m.data.size()));
    }
    testing::WriteFile(Open().path, testing::BuildZip(members));
    list.selected = {0, 3, 5, 7};   // a*.txt, x., dir\back.txt, docs
    EXPECT_EQ(RunZipDeleteSelection(list, result), 1);
    EXPECT_EQ(result, ZIP_OK) << host.transcript();
    EXPECT_EQ(host.texts(MSG_ENGINE_TEXT),
              (Lines{"deleting a*.txt", "deleting x.", "deleting dir/back.txt", "deleting docs"}));
    // Outside tools check the result, so an error shared by this program's own reader and writer
    // would not go unnoticed. The listing shows which members are left and in what order; the test
    // after it reads their data.
    testing::ToolResult listed = testing::RunTool({"unzip", "-Z1", Open().path});
    EXPECT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(listed.output, "abc.txt\naxe.txt\nx\ndir/keep.txt\ndocs/readme.txt\n");
    testing::ToolResult tested = testing::RunTool({"7zz", "t", Open().path});
    EXPECT_EQ(tested.status, 0) << tested.output;
}

TEST_F(AdapterTest, BusyEngineForZip) {
    script.ran = ENGINE_BUSY;
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false), 1);
    // The caller's variable may hold anything before the call, even 0, so the adapter has to write
    // a value that is not success.
    EXPECT_EQ(result, 1) << "a request never run must not read as success";
    ASSERT_TRUE(ui.last());
    EXPECT_EQ(ui.last()->helpTopic, 109);
    EXPECT_NE(ui.last()->text.find(kEngineBusyText), std::string::npos);
    EXPECT_EQ(ui.beeps(), 0);
    ui.clear();
    // For zip jobs it is PKZIP that can take over from a busy engine, not PKUNZIP as in the unzip
    // test.
    CurrentSettings().programs.pkzip = "zip";
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false), 0);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(AdapterTest, BeepAfterALongSuccessfulRun) {
    Services().beepAfterLong = true;
    // Moves the start of the operation back two seconds in place of waiting. This works because
    // the adapter notes the start before it calls the engine and reads it again after the run.
    script.duringZip = [](ZipRequest&) { Services().operationStart -= std::chrono::seconds(2); };
    RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false);
    EXPECT_EQ(ui.beeps(), 1);
    // The run still counts as long, since duringZip stays in force, so only the failure can be
    // what silences the beep.
    script.result = ZIP_ERR_NOTHING;
    RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false);
    EXPECT_EQ(ui.beeps(), 1) << "no beep after a failure";
    script.result = ZIP_OK;
    script.duringZip = nullptr;
    RunZipEngine(ZIPOP_ADD, "a", nullptr, result, false);
    EXPECT_EQ(ui.beeps(), 1) << "no beep after a short run";
}

// The standard host with the View Last Output window counted.
class ViewingHost : public StandardEngineHost {
public:
    int views = 0;
    // Counts the call without opening a window, so the test can see what the answer to the
    // question led to.
    void viewLastOutput() override { ++views; }
};

TEST_F(AdapterTest, WarningsQuestionAfterAZipRun) {
    ViewingHost standard;
    Adapters().host = &standard;
    script.host = nullptr;
    script.result = ZIP_ERR_NOT_FOUND;
    // The warning arrives during the run through the request's callback, as a real engine would
    // send it. It goes to the output log and marks the log as having warnings.
    script.duringZip = [](ZipRequest& r) {
        Send(r, MSG_ENGINE_WARNING, 0, "Warning: could not open for reading: a.txt");
    };
    // The answer is laid ready before the run, because the question is asked before RunZipEngine
    // returns.
    ui.answer(MsgResult::Yes);
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false), 1);
    EXPECT_EQ(result, ZIP_ERR_NOT_FOUND);
    ASSERT_TRUE(ui.last());
    EXPECT_NE(ui.last()->text.find(kWarningsQuestion), std::string::npos);
    EXPECT_EQ(ui.last()->helpTopic, 111);
    EXPECT_EQ(ui.last()->buttons, MsgButtons::YesNo);
    EXPECT_EQ(ui.last()->caption, "Orvane");
    EXPECT_EQ(standard.views, 1);
    EXPECT_EQ(OutputLog().lines.back(), "Warning: could not open for reading: a.txt");

    ui.clear();
    ui.answer(MsgResult::No);
    RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false);
    // One box in all: the result is still ZIP_ERR_NOT_FOUND, but it brings no message of its own
    // beside the question.
    EXPECT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(standard.views, 1);

    // No warnings, no question.
    ui.clear();
    script.duringZip = nullptr;
    // The result is the same failure as before, so it is the warning that leads to the question
    // and not the result.
    RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, result, false);
    EXPECT_TRUE(ui.messages().empty());
}

// The standard host shows what the engines send in message boxes: a text
// of any length, and a path of any length in the file-in-use question,
// fits a box and never stops the program.
TEST_F(AdapterTest, LongTextsFromTheEnginesFitTheBoxes) {
    StandardEngineHost standard;
    // 5 + 4090 = 4095 characters, far more than a box takes.
    const std::string path = "/srv/" + std::string(4090, 'p');
    // When a text does not fit, the tests see the program stop as a ProgramStopped exception,
    // which is why both calls must not throw.
    ASSERT_NO_THROW(standard.error(ERR_CLASS_IO, "ZIP damaged: file " + path + ": Bad CRC 00000001 (should be 00000002)"));
    ASSERT_TRUE(ui.last());
    EXPECT_LT(ui.last()->text.size(), 899u + 64u);
    EXPECT_TRUE(ui.last()->text.starts_with("ZIP damaged: file /srv/ppp")) << ui.last()->text;
    // The text is shortened in the middle of the path. Its beginning and its end, where the reason
    // stands, are both kept, and a full stop is added.
    EXPECT_NE(ui.last()->text.find("ppp: Bad CRC 00000001 (should be 00000002)."), std::string::npos);

    ui.answer(MsgResult::Ok);
    // The control character at the end must appear in the box as the four visible characters \x1b,
    // and must survive the shortening.
    ASSERT_NO_THROW(standard.fileInUse(path + "\x1b"));
    ASSERT_TRUE(ui.last());
    EXPECT_LT(ui.last()->text.size(), 600u);
    EXPECT_TRUE(ui.last()->text.starts_with("Skipping /srv/ppp")) << ui.last()->text;
    EXPECT_NE(ui.last()->text.find("ppp\\x1b. This file is in use"), std::string::npos) << ui.last()->text;
    EXPECT_FALSE(ui.shown(560)) << ui.transcript();
}

TEST_F(AdapterTest, AnUnknownOperationIsAnInternalError) {
    // 7 is none of the operations. The check comes before the engine is called, so no request is
    // made.
    EXPECT_THROW(RunZipEngine(7, "a", nullptr, result, false), ProgramStopped);
    EXPECT_EQ(script.zipCalls, 0);
}

class FailingHost : public StandardEngineHost {
public:
    // Lets an exception start in the host, below the adapter, at the first status text it is sent.
    void status(std::string_view) override { throw std::runtime_error("host failed"); }
};

TEST_F(AdapterTest, AHostFailureReachesTheCallerAfterTheAdapterHasCleanedUp) {
    FailingHost failing;
    Adapters().host = &failing;
    script.host = nullptr;
    Add("a", 1);
    script.duringUnzip = [](UnzipRequest& r) { Send(r, MSG_ENGINE_STATUS, 0, "Extracting a"); };
    EXPECT_THROW(Extract(), std::runtime_error);
    // The busy flag must be cleared when an exception leaves the adapter, not only on the normal
    // way out.
    EXPECT_FALSE(Services().busy);
}

// ---- With the real entry points ----

TEST_F(AdapterTest, TheRealEnginesNeverReportSuccessForAnImpossibleJob) {
    ResetAdapters();   // UNZIP and ZIP themselves, the standard host
    // The list says there is a member but the archive is not on disk, so the engine fails when it
    // tries to open it. The job still counts as handled: the return value is 1 and the failure is
    // in result.
    Open().path = (dir / "missing.zip").string();
    Add("a.txt", 10);
    EXPECT_EQ(Extract((dir / "out").string()), 1);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(ui.messages().empty()) << "the failure is shown";
    EXPECT_FALSE(OutputLog().lines.empty());

    ui.clear();
    // Doubly impossible: the directory for the new archive does not exist, and neither does the
    // file to add.
    Open().path = (dir / "no-such-dir" / "new.zip").string();
    EXPECT_EQ(RunZipEngine(ZIPOP_ADD, (dir / "nothing-here.txt").string(), nullptr, result, false), 1);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(ui.messages().empty());
}

// The two engines exclude each other: while an unzip request runs, a zip request is answered as
// busy. The inner run is started from a message of the outer one, which is the one moment when
// that can be seen from outside.
TEST_F(AdapterTest, ZipFromInsideAnUnzipRunFindsTheEngineBusy) {
    ResetAdapters();
    Adapters().host = &host;
    script.host = nullptr;
    Open().path = (dir / "missing.zip").string();
    Add("a.txt", 10);
    int innerRan = -1;
    int innerResult = -1;
    bool innerDone = false;
    host.onMessage([&](const testing::HostEvent& e) {
        // Meter messages are passed over because the adapter sends its range and start position
        // before the engine is entered, when the inner run would not yet find it busy.
        if (innerDone || e.msg == MSG_METER_RANGE || e.msg == MSG_METER_POSITION) return;
        // Set before the inner run, whose own messages come back to this same handler and would
        // otherwise start another one.
        innerDone = true;
        innerRan = RunZipEngine(ZIPOP_ADD, "a.txt", nullptr, innerResult, false);
    });
    Extract((dir / "out").string());
    ASSERT_TRUE(innerDone) << host.transcript();
    EXPECT_EQ(innerRan, 1);
    EXPECT_EQ(innerResult, 1);
    bool busyShown = false;
    // All boxes are searched, because the outer extraction fails too and may show a message of its
    // own.
    for (const MessageBox& m : ui.messages())
        if (m.helpTopic == 109 && m.text.find(kEngineBusyText) != std::string::npos) busyShown = true;
    EXPECT_TRUE(busyShown) << ui.transcript();
}

}  // namespace
}  // namespace orvane
