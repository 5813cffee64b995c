// The table of dialog numbers is the whole list: every dialog request in the
// sources names one of its constants, and every constant has its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/dialog_numbers.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::string ReadSource(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const fs::path kSourceDir = ORVANE_SOURCE_DIR;

// The constants the header defines, by name.
std::map<std::string, int> HeaderConstants() {
    const std::string text = ReadSource(kSourceDir / "src/platform/dialog_numbers.h");
    std::map<std::string, int> out;
    const std::regex constant(R"(inline constexpr int (kDialog\w+) = (\d+);)");
    const std::sregex_iterator end;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != end; ++it)
        out[(*it)[1]] = std::stoi((*it)[2]);
    return out;
}

TEST(DialogNumbers, EveryConstantHasOneRowAndEveryRowOneConstant) {
    const std::map<std::string, int> constants = HeaderConstants();
    ASSERT_GE(constants.size(), 9u);
    std::set<int> rows;
    for (const DialogInfo& d : kDialogs) {
        EXPECT_TRUE(rows.insert(d.number).second) << "two rows for " << d.number;
        EXPECT_FALSE(d.title.empty()) << d.number;
    }
    std::set<int> values;
    for (const auto& [name, value] : constants) {
        EXPECT_TRUE(values.insert(value).second) << name << " repeats " << value;
        EXPECT_TRUE(rows.count(value)) << name << " has no row in kDialogs";
    }
    EXPECT_EQ(rows, values);
}

// A request with a bare number, or with a constant of its own somewhere
// else, would be a dialog nothing checks for a runner.
TEST(DialogNumbers, EveryRequestInTheSourcesNamesAConstantOfTheTable) {
    const std::map<std::string, int> constants = HeaderConstants();
    const std::regex request(R"(\bRunDialog\(\s*([^,\s]+)\s*,)");
    const std::regex direct(R"(\.dialog\(\s*([^,\s)]+)\s*,)");
    const std::sregex_iterator end;
    int requests = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceDir / "src")) {
        const fs::path& p = entry.path();
        if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
        const std::string text = ReadSource(p);
        const std::string where = fs::relative(p, kSourceDir).string();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), request); it != end; ++it) {
            const std::string arg = (*it)[1];
            if (arg == "int") continue;   // the declaration and the definition
            ++requests;
            EXPECT_TRUE(constants.count(arg)) << where << ": RunDialog(" << arg << ", ...)";
        }
        // Only RunDialog itself talks to the Ui's dialog entry.
        for (auto it = std::sregex_iterator(text.begin(), text.end(), direct); it != end; ++it) {
            const std::string arg = (*it)[1];
            EXPECT_TRUE(where == "src/platform/msgbox.cpp" && arg == "dialogNumber")
                << where << ": .dialog(" << arg << ", ...) bypasses RunDialog";
        }
    }
    EXPECT_GE(requests, 9);
}

}  // namespace
}  // namespace orvane
