// The command texts of every family, as tables of cases: each row is one
// request and the exact text the launcher is given.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "operations/archivers/archiver.h"
#include "operations/runner/exit_report.h"
#include "platform/texts.h"

namespace orvane {
namespace {

using Op = ArchiverOperation;

// Stands for the list file of a run. Rows only need its path as text, and the expected commands
// show it with "@" in front.
constexpr const char* kList = "/tmp/qv1/QVT1";

// One row of kCases. The role picks the backend, the request goes to its command(), and the result
// is compared with text and label character by character, so blanks count too. The name becomes
// the test's name through CaseName, so two names must still differ once their punctuation has
// turned into underscores.
struct CommandCase {
    const char* name;
    ProgramRole role;
    ArchiverRequest request;
    const char* text;
    // ZIP, LHA and ARJ rows expect capitals even for a program path in small letters: /usr/bin/lha
    // gives "LHA". ARC rows expect the file name without its extension and in its own case:
    // ARC-E.COM gives "ARC-E", arce.com gives "arce".
    const char* label;
};

// Sets only these three fields. The others keep the defaults of ArchiverRequest, so a row without
// a change also pins what those defaults produce.
ArchiverRequest Req(Op op, std::string program, std::string archive) {
    ArchiverRequest r;
    r.operation = op;
    r.program = std::move(program);
    r.archive = std::move(archive);
    return r;
}

// Small changes of a base request, so each row says only what differs.
template <typename F>
ArchiverRequest With(ArchiverRequest r, F change) {
    // r is this function's own copy, so the change can't reach another row. It takes a plain
    // function such as ListFile as well as a lambda.
    change(r);
    return r;
}

ArchiverRequest Zip(Op op) { return Req(op, "/opt/dos/PKZIP.EXE", "/home/u/a.zip"); }
// Goes with ProgramRole::Zip just like Zip(). One backend serves both programs, and the label
// tells them apart.
ArchiverRequest Unzip(Op op) { return Req(op, "/opt/dos/PKUNZIP.EXE", "/home/u/a.zip"); }
ArchiverRequest Lha(Op op) { return Req(op, "/usr/bin/lha", "/home/u/a.lzh"); }
ArchiverRequest Arj(Op op) { return Req(op, "/usr/bin/arj", "/home/u/a.arj"); }
// Takes the program path because the ARC rows differ by program: the overwrite switch and its
// place depend on which one is named. The operation is fixed, since this family builds nothing but
// extraction.
ArchiverRequest Arc(std::string program) { return Req(Op::Extract, std::move(program), "/home/u/a.arc"); }

// Has the signature With() expects, so a row can pass it directly when the list is its only
// change, or call it first inside a lambda that changes more.
void ListFile(ArchiverRequest& r) { r.members.listFile = kList; }

// The expected text is the whole command, so a switch that moves, doubles or vanishes fails its
// row. Rows that set a single option show its switch alone, and the "everything in order" rows fix
// the order between switches.
const CommandCase kCases[] = {
    // ---- PKZIP add ----
    {"zip add", ProgramRole::Zip, With(Zip(Op::Add), ListFile),
     "/opt/dos/PKZIP.EXE -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip freshen of a new archive adds", ProgramRole::Zip,
     With(Zip(Op::Freshen),
          [](auto& r) {
              ListFile(r);
              // There is nothing to freshen in an archive that doesn't exist yet, so the command
              // falls back to adding: -a here, where the next row gets -f.
              r.archiveExists = false;
          }),
     "/opt/dos/PKZIP.EXE -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip freshen", ProgramRole::Zip, With(Zip(Op::Freshen), ListFile),
     "/opt/dos/PKZIP.EXE -f -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip update", ProgramRole::Zip, With(Zip(Op::Update), ListFile),
     "/opt/dos/PKZIP.EXE -u -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip move to a hard disk", ProgramRole::Zip, With(Zip(Op::Move), ListFile),
     "/opt/dos/PKZIP.EXE -mu -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip move to removable media still updates (no spanning here)", ProgramRole::Zip,
     With(Zip(Op::Move),
          [](auto& r) {
              ListFile(r);
              // The text must stay the same as in the row before. ARJ differs: there the same flag
              // adds a switch.
              r.removable = true;
          }),
     "/opt/dos/PKZIP.EXE -mu -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 2 memory switches right after the program", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // The string brings its own leading blank because it follows the program path
              // directly. Without that blank the first switch would run into the program name.
              r.memorySwitches = " -) -+ --";
          }),
     "/opt/dos/PKZIP.EXE -) -+ -- -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 1 gets no memory switches, size method", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // Generation 1 ignores two fields that count otherwise: the memory switches are
              // dropped, and zipCompression 3, which gives -es in the "zip 2 super fast" row,
              // leaves -ex in place.
              r.generation = 1;
              r.memorySwitches = " -)";
              r.zipCompression = 3;
          }),
     "/opt/dos/PKZIP.EXE -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 1 speed method", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.generation = 1;
              // For generation 1 the method comes from altCompression instead: 1 turns -ex into
              // -es.
              r.altCompression = 1;
          }),
     "/opt/dos/PKZIP.EXE -a -es /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 2 normal", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // First of four rows that walk through zipCompression: 1 gives -en, 2 gives -ef, 3
              // gives -es and 4 gives -e0. Rows that leave it unset get -ex.
              r.zipCompression = 1;
          }),
     "/opt/dos/PKZIP.EXE -a -en /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 2 fast", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.zipCompression = 2;
          }),
     "/opt/dos/PKZIP.EXE -a -ef /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 2 super fast", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.zipCompression = 3;
          }),
     "/opt/dos/PKZIP.EXE -a -es /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip 2 none", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.zipCompression = 4;
          }),
     "/opt/dos/PKZIP.EXE -a -e0 /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip add work directory", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // The path joins its switch without a blank, and the switch stands before the
              // operation letter.
              r.workDirectory = "/var/w";
          }),
     "/opt/dos/PKZIP.EXE -b/var/w -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip add password", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // PKZIP passwords are put in quotes whether or not they hold a blank: "pw" further
              // down is quoted as well. ARJ quotes a password only when it needs it.
              r.password = "se cret";
          }),
     "/opt/dos/PKZIP.EXE -s\"se cret\" -a -ex /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip add recurse", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // One flag brings two switches, -r and -p.
              r.recurse = true;
          }),
     "/opt/dos/PKZIP.EXE -a -ex -r -p /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip add directory info", ProgramRole::Zip,
     With(Zip(Op::Add),
          [](auto& r) {
              ListFile(r);
              // The capital matters: -P comes from this flag, while the small -p belongs to
              // recurse. A command can carry both.
              r.saveDirInfo = true;
          }),
     "/opt/dos/PKZIP.EXE -a -ex -P /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip add everything in order", ProgramRole::Zip,
     With(Zip(Op::Update),
          [](auto& r) {
              ListFile(r);
              // Fixes the full order: memory switches, work directory, password, operation,
              // method, recursion, directory info, archive, members.
              r.memorySwitches = " -) -+ -- -(";
              r.workDirectory = "/var/w";
              r.password = "pw";
              r.zipCompression = 1;
              r.recurse = true;
              r.saveDirInfo = true;
          }),
     "/opt/dos/PKZIP.EXE -) -+ -- -( -b/var/w -s\"pw\" -u -en -r -p -P /home/u/a.zip @/tmp/qv1/QVT1",
     "PKZIP"},
    {"zip add of typed names", ProgramRole::Zip,
     With(Zip(Op::Add), [](auto& r) { r.members.text = "*.c *.h"; }),
     "/opt/dos/PKZIP.EXE -a -ex /home/u/a.zip *.c *.h", "PKZIP"},
    {"zip add paths with blanks are one argument each", ProgramRole::Zip,
     With(Req(Op::Add, "/opt/my dos/pkzip", "/home/u/my a.zip"),
          [](auto& r) {
              // The quotes go around the "@" and the path together, whereas for the work directory
              // the letters -b stay outside and only the value is quoted.
              r.members.listFile = "/tmp/run 1/QVT1";
              r.workDirectory = "/var/my w";
          }),
     "\"/opt/my dos/pkzip\" -b\"/var/my w\" -a -ex \"/home/u/my a.zip\" \"@/tmp/run 1/QVT1\"", "PKZIP"},
    // ---- PKZIP delete ----
    {"zip delete", ProgramRole::Zip, With(Zip(Op::Delete), ListFile),
     "/opt/dos/PKZIP.EXE -d /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip delete memory switches and work directory", ProgramRole::Zip,
     With(Zip(Op::Delete),
          [](auto& r) {
              ListFile(r);
              // Deleting keeps the memory switches and the work directory in the same places as
              // adding, but has no method switch.
              r.memorySwitches = " -)";
              r.workDirectory = "/var/w";
          }),
     "/opt/dos/PKZIP.EXE -) -b/var/w -d /home/u/a.zip @/tmp/qv1/QVT1", "PKZIP"},
    {"zip delete typed spec", ProgramRole::Zip,
     With(Zip(Op::Delete), [](auto& r) { r.members.text = "*.bak"; }),
     "/opt/dos/PKZIP.EXE -d /home/u/a.zip *.bak", "PKZIP"},
    // The archive keeps its full path however long the command gets (the
    // limit is the runner's to check, and no drive-only form exists here).
    {"zip delete of a deep archive names its full path", ProgramRole::Zip,
     With(Req(Op::Delete, "/opt/dos/PKZIP.EXE", "/home/u/" + std::string(120, 'd') + "/a.zip"), ListFile),
     "/opt/dos/PKZIP.EXE -d /home/u/dddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddddd"
     "dddddddddddddddddddddddddddddddddddddddddd/a.zip @/tmp/qv1/QVT1",
     "PKZIP"},
    // ---- PKUNZIP extract and test ----
    {"unzip extract everything here", ProgramRole::Zip, Unzip(Op::Extract),
     "/opt/dos/PKUNZIP.EXE /home/u/a.zip  ", "PKUNZIP"},
    {"unzip extract all switches", ProgramRole::Zip,
     With(Unzip(Op::Extract),
          [](auto& r) {
              ListFile(r);
              r.memorySwitches = " -) --";
              r.password = "pw";
              r.usePaths = true;
              r.overwrite = true;
              // The target comes between the archive and the members. Both places are written even
              // when empty, which is why the row above this one, with neither set, ends in two
              // blanks.
              r.target = "/tmp/out";
          }),
     "/opt/dos/PKUNZIP.EXE -) -- -s\"pw\" -d -o /home/u/a.zip /tmp/out @/tmp/qv1/QVT1", "PKUNZIP"},
    {"unzip extract overwrite only, target with a blank", ProgramRole::Zip,
     With(Unzip(Op::Extract),
          [](auto& r) {
              ListFile(r);
              r.overwrite = true;
              // The target is quoted as it stands. No separator is added to it, unlike in the LHA
              // and ARJ rows.
              r.target = "/tmp/my out";
          }),
     "/opt/dos/PKUNZIP.EXE -o /home/u/a.zip \"/tmp/my out\" @/tmp/qv1/QVT1", "PKUNZIP"},
    {"unzip test", ProgramRole::Zip, Unzip(Op::Test), "/opt/dos/PKUNZIP.EXE -t /home/u/a.zip", "PKUNZIP"},
    {"unzip test with switches and password", ProgramRole::Zip,
     With(Unzip(Op::Test),
          [](auto& r) {
              r.memorySwitches = " -)";
              // When testing, the password follows the operation switch -t. When extracting, it
              // comes before -d and -o.
              r.password = "pw";
          }),
     "/opt/dos/PKUNZIP.EXE -) -t -s\"pw\" /home/u/a.zip", "PKUNZIP"},
    // ---- LHA ----
    {"lha add", ProgramRole::Lha, With(Lha(Op::Add), ListFile),
     "/usr/bin/lha a /m1 /n1 /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha freshen of a new archive adds", ProgramRole::Lha,
     With(Lha(Op::Freshen),
          [](auto& r) {
              ListFile(r);
              // Same fallback as for PKZIP: the command letter becomes a instead of f.
              r.archiveExists = false;
          }),
     "/usr/bin/lha a /m1 /n1 /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha freshen", ProgramRole::Lha, With(Lha(Op::Freshen), ListFile),
     "/usr/bin/lha f /m1 /n1 /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha update", ProgramRole::Lha, With(Lha(Op::Update), ListFile),
     "/usr/bin/lha u /m1 /n1 /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha move recurse", ProgramRole::Lha,
     With(Lha(Op::Move),
          [](auto& r) {
              ListFile(r);
              // Recursion is a single switch, /r1x1, placed after the fixed ones and before the
              // archive.
              r.recurse = true;
          }),
     "/usr/bin/lha m /m1 /n1 /r1x1 /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha delete named members", ProgramRole::Lha, With(Lha(Op::Delete), ListFile),
     "/usr/bin/lha d /m1 /p /home/u/a.lzh @/tmp/qv1/QVT1", "LHA"},
    {"lha delete a pattern", ProgramRole::Lha,
     With(Lha(Op::Delete), [](auto& r) { r.members.text = "*.txt"; }),
     "/usr/bin/lha d /m1 /home/u/a.lzh *.txt", "LHA"},
    {"lha extract everything here", ProgramRole::Lha, Lha(Op::Extract),
     "/usr/bin/lha e /c1 /n1 /home/u/a.lzh ", "LHA"},
    {"lha extract all switches", ProgramRole::Lha,
     With(Lha(Op::Extract),
          [](auto& r) {
              // Members named through a list file add /p. The typed patterns *.txt and *.c in the
              // neighbouring rows don't.
              ListFile(r);
              // Together with overwrite this brings in /x1 and /m1. The next row sets neither flag
              // and has neither switch.
              r.usePaths = true;
              r.overwrite = true;
              // LHA gets its target with a closing separator, so /tmp/out is written as /tmp/out/.
              r.target = "/tmp/out";
          }),
     "/usr/bin/lha e /x1 /c1 /m1 /n1 /p /home/u/a.lzh /tmp/out/ @/tmp/qv1/QVT1", "LHA"},
    {"lha extract to a target ending in the separator", ProgramRole::Lha,
     With(Lha(Op::Extract),
          [](auto& r) {
              ListFile(r);
              // A separator that is already there must not be doubled.
              r.target = "/mnt/out/";
          }),
     "/usr/bin/lha e /c1 /n1 /p /home/u/a.lzh /mnt/out/ @/tmp/qv1/QVT1", "LHA"},
    {"lha extract to the root", ProgramRole::Lha,
     With(Lha(Op::Extract),
          [](auto& r) {
              ListFile(r);
              // The root is nothing but a separator, so it has to stay "/" and not become "//".
              r.target = "/";
          }),
     "/usr/bin/lha e /c1 /n1 /p /home/u/a.lzh / @/tmp/qv1/QVT1", "LHA"},
    {"lha extract to a target with a blank", ProgramRole::Lha,
     With(Lha(Op::Extract),
          [](auto& r) {
              r.members.text = "*.c";
              // The separator is added before quoting, so it ends up inside the quotes: "/tmp/my
              // out/".
              r.target = "/tmp/my out";
          }),
     "/usr/bin/lha e /c1 /n1 /home/u/a.lzh \"/tmp/my out/\" *.c", "LHA"},
    {"lha test", ProgramRole::Lha, Lha(Op::Test), "/usr/bin/lha t /m1 /n1 /home/u/a.lzh", "LHA"},
    // ---- ARJ add ----
    {"arj add", ProgramRole::Arj, With(Arj(Op::Add), ListFile),
     "/usr/bin/arj a -!@ -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add recurse without directory info", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              // The letters after -i form one word. Plain adding gives -iejm1; recurse puts in r
              // and turns e into e1, which gives -ire1jm1.
              r.recurse = true;
          }),
     "/usr/bin/arj a -!@ -ire1jm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add recurse speed", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.recurse = true;
              // altCompression 1 replaces the ending jm1 with m3, and the letters before it stay:
              // -ire1jm1 becomes -ire1m3.
              r.altCompression = 1;
          }),
     "/usr/bin/arj a -!@ -ire1m3 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add recurse with directory info", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.recurse = true;
              // Saving directory info removes the e part of the word: -ire1jm1 becomes -irjm1.
              r.saveDirInfo = true;
          }),
     "/usr/bin/arj a -!@ -irjm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add directory info", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              // Without recurse the r is missing too, so -iejm1 becomes -ijm1.
              r.saveDirInfo = true;
          }),
     "/usr/bin/arj a -!@ -ijm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj freshen of a new archive adds", ProgramRole::Arj,
     With(Arj(Op::Freshen),
          [](auto& r) {
              ListFile(r);
              r.archiveExists = false;
          }),
     "/usr/bin/arj a -!@ -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj freshen", ProgramRole::Arj, With(Arj(Op::Freshen), ListFile),
     "/usr/bin/arj f -!@ -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj update", ProgramRole::Arj, With(Arj(Op::Update), ListFile),
     "/usr/bin/arj u -!@ -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj move", ProgramRole::Arj, With(Arj(Op::Move), ListFile),
     "/usr/bin/arj m -!@ -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add typed names", ProgramRole::Arj, With(Arj(Op::Add), [](auto& r) { r.members.text = "*.c"; }),
     "/usr/bin/arj a -iejm1 /home/u/a.arj *.c", "ARJ"},
    {"arj add everything in order", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.workDirectory = "/var/w";
              r.password = "pw";
              // Adds -vva after the -i word when adding. The extract row on removable media gets a
              // bare -v instead.
              r.removable = true;
          }),
     "/usr/bin/arj a -!@ -w/var/w -gpw -iejm1 -vva /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj add password and work directory with blanks", ProgramRole::Arj,
     With(Arj(Op::Add),
          [](auto& r) {
              ListFile(r);
              r.workDirectory = "/var/my w";
              // Only the value is quoted, after the switch letter: -g"p w". A password without a
              // blank stays bare, as -gpw in the row above.
              r.password = "p w";
          }),
     "/usr/bin/arj a -!@ -w\"/var/my w\" -g\"p w\" -iejm1 /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    // ---- ARJ delete ----
    {"arj delete named members", ProgramRole::Arj, With(Arj(Op::Delete), ListFile),
     "/usr/bin/arj d -i -p -!@ /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj delete work directory", ProgramRole::Arj,
     With(Arj(Op::Delete),
          [](auto& r) {
              ListFile(r);
              // When deleting, the work directory comes before -!@. When adding, it comes after
              // it.
              r.workDirectory = "/var/w";
          }),
     "/usr/bin/arj d -i -p -w/var/w -!@ /home/u/a.arj @/tmp/qv1/QVT1", "ARJ"},
    {"arj delete a pattern", ProgramRole::Arj,
     With(Arj(Op::Delete), [](auto& r) { r.members.text = "*.bak"; }),
     "/usr/bin/arj d -i /home/u/a.arj *.bak", "ARJ"},
    {"arj delete a typed name with @ inside", ProgramRole::Arj,
     With(Arj(Op::Delete), [](auto& r) { r.members.text = "a@b"; }),
     "/usr/bin/arj d -i -p -!@ /home/u/a.arj a@b", "ARJ"},
    // ---- ARJ extract and test ----
    {"arj extract everything here", ProgramRole::Arj, Arj(Op::Extract), "/usr/bin/arj e -ijyc /home/u/a.arj ",
     "ARJ"},
    {"arj extract with paths, overwrite, named members", ProgramRole::Arj,
     With(Arj(Op::Extract),
          [](auto& r) {
              ListFile(r);
              // Paths are chosen by the command letter, not by a switch: x in place of e.
              r.usePaths = true;
              // Adds an o to the end of the fixed word, so -ijyc becomes -ijyco.
              r.overwrite = true;
              r.target = "/tmp/out";
          }),
     "/usr/bin/arj x -ijyco -p -!@ /home/u/a.arj /tmp/out/ @/tmp/qv1/QVT1", "ARJ"},
    {"arj extract password on removable media", ProgramRole::Arj,
     With(Arj(Op::Extract),
          [](auto& r) {
              // A pattern gets no -p, while the typed name a@b in the next row does. Neither gets
              // -!@, which needs a real list file when extracting.
              r.members.text = "*.c";
              r.password = "pw";
              r.removable = true;
              r.target = "/t/";
          }),
     "/usr/bin/arj e -ijyc -gpw -v /home/u/a.arj /t/ *.c", "ARJ"},
    {"arj extract typed name with @ inside is no list", ProgramRole::Arj,
     With(Arj(Op::Extract), [](auto& r) { r.members.text = "a@b"; }),
     "/usr/bin/arj e -ijyc -p /home/u/a.arj a@b", "ARJ"},
    {"arj test", ProgramRole::Arj, Arj(Op::Test), "/usr/bin/arj t -i /home/u/a.arj", "ARJ"},
    {"arj test password", ProgramRole::Arj, With(Arj(Op::Test), [](auto& r) { r.password = "pw"; }),
     "/usr/bin/arj t -i -gpw /home/u/a.arj", "ARJ"},
    // ---- ARC extract ----
    {"arc", ProgramRole::Arc, Arc("/usr/bin/arc"), "/usr/bin/arc x /home/u/a.arc", "arc"},
    {"arc overwrite with names", ProgramRole::Arc,
     With(Arc("/usr/bin/arc"),
          [](auto& r) {
              // For arc the overwrite mark joins the command letter, so x becomes xo.
              r.overwrite = true;
              r.members.text = "A.TXT B.TXT";
          }),
     "/usr/bin/arc xo /home/u/a.arc A.TXT B.TXT", "arc"},
    {"ARC.EXE in capitals", ProgramRole::Arc,
     With(Arc("/opt/dos/ARC.EXE"), [](auto& r) { r.overwrite = true; }), "/opt/dos/ARC.EXE xo /home/u/a.arc",
     "ARC"},
    {"pkxarc", ProgramRole::Arc, Arc("/opt/dos/pkxarc.com"), "/opt/dos/pkxarc.com /home/u/a.arc", "pkxarc"},
    {"pkxarc overwrite", ProgramRole::Arc,
     With(Arc("/opt/dos/pkxarc.com"),
          [](auto& r) {
              // For pkxarc overwriting is a switch of its own, -r, placed before the archive.
              r.overwrite = true;
              r.members.text = "A.TXT";
          }),
     "/opt/dos/pkxarc.com -r /home/u/a.arc A.TXT", "pkxarc"},
    {"pkunpak overwrite", ProgramRole::Arc,
     With(Arc("/opt/dos/PKUNPAK.EXE"), [](auto& r) { r.overwrite = true; }),
     "/opt/dos/PKUNPAK.EXE -r /home/u/a.arc", "PKUNPAK"},
    {"arce overwrite after the names", ProgramRole::Arc,
     With(Arc("/opt/dos/arce.com"),
          [](auto& r) {
              // For arce the switch is /r and comes last, after the archive and any names.
              r.overwrite = true;
              r.members.text = "A.TXT";
          }),
     "/opt/dos/arce.com /home/u/a.arc A.TXT /r", "arce"},
    {"arc-e overwrite", ProgramRole::Arc,
     With(Arc("/opt/dos/ARC-E.COM"), [](auto& r) { r.overwrite = true; }),
     "/opt/dos/ARC-E.COM /home/u/a.arc /r", "ARC-E"},
    {"arce without overwrite", ProgramRole::Arc, Arc("/opt/dos/arce.com"), "/opt/dos/arce.com /home/u/a.arc",
     "arce"},
    {"another ARC program gets no switch", ProgramRole::Arc,
     With(Arc("/opt/unarc"), [](auto& r) { r.overwrite = true; }), "/opt/unarc /home/u/a.arc", "unarc"},
    {"arc archive with a blank", ProgramRole::Arc, Req(Op::Extract, "/usr/bin/arc", "/home/u/my a.arc"),
     "/usr/bin/arc x \"/home/u/my a.arc\"", "arc"},
};

// The backends live in a registry shared by the whole process. Each test fills it first and
// empties it afterwards, so none depends on what another left behind.
class CommandTable : public ::testing::TestWithParam<CommandCase> {
protected:
    void SetUp() override { RegisterStandardArchivers(); }
    void TearDown() override { ClearArchivers(); }
};

TEST_P(CommandTable, TextAndLabel) {
    const CommandCase& c = GetParam();
    const ArchiverBackend* backend = ArchiverForRole(c.role);
    // An ASSERT rather than an EXPECT, because the next line uses the pointer. The same goes for
    // the check on built below.
    ASSERT_NE(backend, nullptr);
    const std::optional<DosCommand> built = backend->command(c.request);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->text, c.text);
    EXPECT_EQ(built->label, c.label);
    // The password is also handed over apart from the text, but only by ZIP and ARJ. LHA and ARC
    // have no password switch, so theirs must be empty.
    EXPECT_EQ(built->password,
              c.role == ProgramRole::Lha || c.role == ProgramRole::Arc ? "" : c.request.password);
    EXPECT_EQ(built->directory, nullptr);  // the runner makes its own run directory
}

// googletest accepts only letters, digits and underscores in these names. Each other character
// becomes one underscore and runs are not shortened: "arc-e overwrite" gives arc_e_overwrite. The
// cast to unsigned char is needed because isalnum is undefined for negative values.
std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Families, CommandTable, ::testing::ValuesIn(kCases), CaseName);

// For checks that don't fit a table row, with the same registering and clearing around each test.
class ArchiverCommands : public ::testing::Test {
protected:
    void SetUp() override { RegisterStandardArchivers(); }
    void TearDown() override { ClearArchivers(); }
};

TEST_F(ArchiverCommands, EveryCreatableKindAndArcHasItsFamily) {
    for (ArchiveKind kind : {KIND_ZIP, KIND_LZH, KIND_ARJ, KIND_ARC}) {
        const ArchiverBackend* backend = ArchiverForKind(kind);
        ASSERT_NE(backend, nullptr) << kind;
        EXPECT_TRUE(backend->serves(kind));
    }
    // A kind without a backend yields a null pointer, so callers have to check before they use it.
    for (ArchiveKind kind : {KIND_TAR, KIND_GZIP, KIND_MSCOMPRESS}) EXPECT_EQ(ArchiverForKind(kind), nullptr);
}

// An operation the family can't do is answered with an empty optional, not with a command that
// would fail later.
TEST_F(ArchiverCommands, ArcProgramsOnlyExtract) {
    const ArchiverBackend* arc = ArchiverForRole(ProgramRole::Arc);
    for (Op op : {Op::Add, Op::Freshen, Op::Update, Op::Move, Op::Delete, Op::Test})
        EXPECT_FALSE(
            arc->command(With(Arc("/usr/bin/arc"), [op](auto& r) { r.operation = op; })).has_value());
}

// The text equals that of the plain "arc" row although a target is set. A caller can't rely on
// this command to say where the files should go.
TEST_F(ArchiverCommands, TheArcTargetIsNoArgument) {
    const ArchiverBackend* arc = ArchiverForRole(ProgramRole::Arc);
    const auto built = arc->command(With(Arc("/usr/bin/arc"), [](auto& r) { r.target = "/tmp/out"; }));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->text, "/usr/bin/arc x /home/u/a.arc");
}

// A double quote would end the launcher's grouping early and split the rest
// into arguments of its own: such a request builds nothing in any family.
TEST_F(ArchiverCommands, ADoubleQuoteInAnyPathOrThePasswordBuildsNothing) {
    using Change = void (*)(ArchiverRequest&);
    // Each change puts a quote into one field only. The refusal must hold even where the field
    // would never reach the text, such as the target when testing or the password for LHA.
    const Change changes[] = {
        [](ArchiverRequest& r) { r.password = "a\"b"; },
        [](ArchiverRequest& r) { r.archive = "/home/u/a\"b.zip"; },
        [](ArchiverRequest& r) { r.program = "/opt/\"pk"; },
        [](ArchiverRequest& r) { r.target = "/tmp/\"t"; },
        [](ArchiverRequest& r) { r.workDirectory = "/tmp/\"w"; },
        [](ArchiverRequest& r) { r.members.listFile = "/tmp/\"l"; },
    };
    for (ProgramRole role : {ProgramRole::Zip, ProgramRole::Lha, ProgramRole::Arj, ProgramRole::Arc}) {
        const ArchiverBackend* backend = ArchiverForRole(role);
        for (Op op : {Op::Add, Op::Delete, Op::Extract, Op::Test}) {
            ArchiverRequest base = Req(op, "/opt/prog", "/home/u/a.x");
            // ARC builds nothing for the other operations anyway, so the check of the base request
            // below would fail for them.
            if (role == ProgramRole::Arc && op != Op::Extract) continue;
            // The unchanged request has to build. Otherwise the refusals below could have some
            // other cause than the quote.
            ASSERT_TRUE(backend->command(base).has_value()) << backend->family();
            for (Change change : changes) {
                // A fresh copy for each change, so a request never holds more than one quote.
                ArchiverRequest r = base;
                change(r);
                EXPECT_FALSE(backend->command(r).has_value())
                    << backend->family() << " " << static_cast<int>(op);
            }
        }
    }
}

// ---- Exit codes ----

struct ExitCase {
    ProgramRole role;
    // Needed next to the role because one backend can hold several tables: PKZIP and PKUNZIP give
    // the same code different meanings.
    const char* label;
    int code;
    const char* text;
};

// Three outcomes are covered: a known code gives "Error N:", a CR LF and its meaning; a code the
// table lacks gives "Unknown error N"; 219 gives an empty text. Code 12 shows that the label
// counts, as PKZIP knows it and PKUNZIP doesn't.
const ExitCase kExitCases[] = {
    {ProgramRole::Zip, "PKZIP", 5, "Error 5:\r\nOut of memory"},
    {ProgramRole::Zip, "PKZIP", 1, "Error 1:\r\nBad file name or file specification"},
    {ProgramRole::Zip, "PKZIP", 3, "Error 3:\r\nError in ZIP file"},
    {ProgramRole::Zip, "PKZIP", 23, "Error 23:\r\nOut of memory"},
    {ProgramRole::Zip, "PKZIP", 29, "Error 29:\r\nOut of memory"},
    {ProgramRole::Zip, "PKZIP", 12, "Error 12:\r\nNo files found for specified action"},
    {ProgramRole::Zip, "PKZIP", 14, "Error 14:\r\nDisk full"},
    {ProgramRole::Zip, "PKZIP", 18, "Error 18:\r\nCould not open file"},
    {ProgramRole::Zip, "PKZIP", 26, "Error 26:\r\nDOS 3.2 or later needed to span disks"},
    {ProgramRole::Zip, "PKZIP", 24, "Unknown error 24"},
    {ProgramRole::Zip, "PKZIP", 219, ""},
    {ProgramRole::Zip, "PKUNZIP", 12, "Unknown error 12"},
    {ProgramRole::Zip, "PKUNZIP", 1, "Error 1:\r\nWarning error (such as failed CRC check)"},
    {ProgramRole::Zip, "PKUNZIP", 8, "Error 8:\r\nOut of memory"},
    {ProgramRole::Zip, "PKUNZIP", 11, "Error 11:\r\nNo files found for specified action"},
    {ProgramRole::Zip, "PKUNZIP", 50, "Error 50:\r\nDisk full"},
    {ProgramRole::Zip, "PKUNZIP", 51, "Error 51:\r\nUnexpected EOF in ZIP file"},
    {ProgramRole::Lha, "LHA", 219, ""},
    {ProgramRole::Lha, "LHA", 2, "Error 2:\r\nFatal error.  Process terminated without transactions"},
    {ProgramRole::Lha, "LHA", 4, "Unknown error 4"},
    {ProgramRole::Arj, "ARJ", 8, "Error 8:\r\nOut of memory"},
    {ProgramRole::Arj, "ARJ", 7, "Error 7:\r\nSimple user error (bad parameters)"},
    {ProgramRole::Arj, "ARJ", 9, "Unknown error 9"},
};

class ExitCodeTable : public ::testing::TestWithParam<ExitCase> {
protected:
    void SetUp() override { RegisterStandardArchivers(); }
    void TearDown() override { ClearArchivers(); }
};

TEST_P(ExitCodeTable, Text) {
    const ExitCase& c = GetParam();
    // Two steps are tested together: the backend picks its table by label, then ExitCodeReport,
    // shared by all families, turns code and table into text.
    EXPECT_EQ(ExitCodeReport(ArchiverForRole(c.role)->exitCodeTable(c.label), c.code), c.text)
        << c.label << " " << c.code;
}

// Without a name function the tests are numbered by row, so a new row in the middle shifts the
// later ones. The failure message therefore prints label and code.
INSTANTIATE_TEST_SUITE_P(Families, ExitCodeTable, ::testing::ValuesIn(kExitCases));

// Every code of every table against the programs' documented meanings,
// code by code, so a row in the wrong place of the stored order shows.
TEST_F(ArchiverCommands, EveryCodeOfEveryTableHasItsDocumentedText) {
    struct Expected {
        ProgramRole role;
        const char* label;
        std::map<int, int> texts;  // code -> text number; others are unknown
    };
    // Several codes may share a text, as 2 and 3 do with 367. Codes left out, such as 24 and 25,
    // are expected to be unknown.
    std::map<int, int> pkzip = {{1, 366},  {12, 368}, {13, 369}, {14, 370}, {15, 371}, {16, 372},
                                {17, 373}, {18, 414}, {26, 420}, {2, 367},  {3, 367}};
    // These fourteen codes all mean the same, text 334, which kExitCases shows as "Out of memory".
    // They must be filled in before tables is built, because that copies the map.
    for (int code : {4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 29}) pkzip[code] = 334;
    // The same texts sit on other codes here: 368 belongs to 11, but to 12 for PKZIP.
    std::map<int, int> pkunzip = {{1, 374},  {2, 367},  {3, 367},  {9, 369},
                                  {10, 372}, {11, 368}, {50, 370}, {51, 375}};
    for (int code : {4, 5, 6, 7, 8}) pkunzip[code] = 334;
    const Expected tables[] = {
        {ProgramRole::Zip, "PKZIP", pkzip},
        {ProgramRole::Zip, "PKUNZIP", pkunzip},
        {ProgramRole::Lha, "LHA", {{1, 376}, {2, 377}, {3, 378}}},
        {ProgramRole::Arj,
         "ARJ",
         {{1, 379}, {2, 380}, {3, 381}, {4, 382}, {5, 383}, {6, 384}, {7, 385}, {8, 334}}},
    };
    // ARC programs have no exit code table, so the family is checked here and left out of the
    // loop.
    EXPECT_TRUE(ArchiverForRole(ProgramRole::Arc)->exitCodeTable("arc").empty());
    for (const Expected& e : tables) {
        const ArchiverBackend& backend = *ArchiverForRole(e.role);
        // Runs through every nonzero value that fits in a byte, so a stray entry on a code that
        // should be unknown is found as well.
        for (int code = 1; code < 256; ++code) {
            // This code is reported as an empty text, which fits neither form built below.
            // kExitCases covers it.
            if (code == 219) continue;
            const auto it = e.texts.find(code);
            // PKZIP code 12 finds 368 and expects "Error 12:", CR LF and that text. Code 24 has no
            // entry and expects "Unknown error 24".
            const std::string expected =
                it == e.texts.end() ? "Unknown error " + std::to_string(code)
                                    : "Error " + std::to_string(code) + ":\r\n" + LoadText(it->second);
            EXPECT_EQ(ExitCodeReport(backend.exitCodeTable(e.label), code), expected) << e.label << " " << code;
        }
    }
}

}  // namespace
}  // namespace orvane
