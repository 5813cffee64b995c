// Stands in for an archiver that is not to be had on this system (PKZIP,
// PKUNZIP, LHA): it writes what it was given to "<its path>.rec", one line
// per argument ("arg:" and the argument, as the launcher split it) and,
// for an argument naming a list file ("@path"), that file's lines ("list:").
// It ends with the number in "<its path>.exit" when that file exists.
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string self = argv[0];
    std::ofstream record(self + ".rec", std::ios::trunc);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        record << "arg:" << arg << "\n";
        if (arg.size() > 1 && arg[0] == '@') {
            std::ifstream list(arg.substr(1));
            if (!list) record << "list-missing\n";
            for (std::string line; std::getline(list, line);) record << "list:" << line << "\n";
        }
    }
    int code = 0;
    std::ifstream exitFile(self + ".exit");
    if (exitFile) exitFile >> code;
    return code;
}
