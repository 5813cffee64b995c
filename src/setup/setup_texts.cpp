#include "setup/setup_texts.h"


namespace orvane::setup {
namespace {

struct Entry {
    int number;
    std::string_view text;
};

// There are no drive letters here: 1003 names the file system by the
// directory asked for, where the DOS text named a drive.
constexpr Entry kTexts[] = {
    {1003,
     "The file system of %s contains %ldK of free disk space.\nSetup requires a minimum of %ldK.\n"
     "Please select another directory."},
    {1004, "The %s directory cannot be created.\nEnter another directory or try another drive."},
    {1005, "Setup has not completed installing the software.\nAre you sure you want to cancel?"},
    {1006, "The software has not been successfully installed.\nYou must run Setup again before using the software."},
    {1013, "Cannot find required file %s.  Please verify that the file exists on the installation disk."},
    {1016,
     "\"Install To\" directory must be different than \"Install From\" directory.  Please specify a different "
     "directory."},
    {1017, "Cannot open %s"},
    {1018, "Cannot open %s for writing"},
    {1019, "Error writing to %s"},
    {1021, "Orvane Setup"},
    {1022, "Another version of Orvane is running.  Please close it and re-run SETUP"},
    {1023, "Date/time stamp on the file %s does not match the date/time stamp on SETUP.EXE."},
};

}  // namespace

std::string_view SetupTextOf(int number) {
    for (const Entry& e : kTexts) {
        if (e.number == number) return e.text;
    }
    return {};
}

std::string FormatSetupText(int number, std::initializer_list<FormatArg> args) {
    return FormatText(SetupTextOf(number), args);
}

}  // namespace orvane::setup
