// What the command-line tool gives the operations in place of the window:
// the members named on the command line as the list's selection, and the
// external archivers and their launcher.
#pragma once

#include <cstddef>
#include <vector>

#include "catalogue/list.h"

namespace orvane::cli {

// A list box of the open archive's entries, its selection set by the
// command; installed as the list host for as long as it lives.
class SelectionHost final : public ListHost {
public:
    SelectionHost();
    ~SelectionHost() override;
    SelectionHost(const SelectionHost&) = delete;
    SelectionHost& operator=(const SelectionHost&) = delete;

    bool isSelected(std::size_t position) const override {
        return position < selected_.size() && selected_[position];
    }
    void select(std::size_t position, bool on) override;

private:
    std::vector<bool> selected_;
};

// The external archivers (through the command runner and qv) for the jobs
// the engines leave, as in the program: the launcher beside the tool or in
// its installed layout (in the build tree, beside the program); with `writing`, the open archive's writing program from the
// PATH when the settings name none: nothing else writes ARJ or LZH
// archives, and the tool never changes the settings to name one.
void PrepareExternalPrograms(bool writing);

}  // namespace orvane::cli
