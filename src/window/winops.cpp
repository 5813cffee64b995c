#include "window/winops.h"

#include "catalogue/list.h"
#include "operations/configuration.h"
#include "operations/delete.h"
#include "operations/external_programs.h"
#include "operations/test_archive.h"
#include "operations/view.h"
#include "platform/qt/qtui.h"
#include "window/hooks.h"
#include "window/listview.h"
#include "window/win.h"

namespace orvane {
namespace {

// After an operation that read the directory again or closed the archive.
void Refresh(MainWindow& w) {
    w.updateTitle();
    w.updateToolbarStates();
    w.updateMenuStates();
    w.layoutColumns();
    w.showCounts();
}

}  // namespace

void RegisterViewerOperations(MainWindow& window) {
    MainWindow* w = &window;
    UseExternalPrograms();
    RegisterOperation(CMD_DELETE, [w](const CommandContext&) {
        DeleteCommand(*w->list(), AsOwner(w), WindowHooksOfMain().leaveCheckOutArchive);
        Refresh(*w);
    });
    RegisterOperation(CMD_TEST, [w](const CommandContext& c) {
        TestOptions options;
        options.preferExternal = c.shift;
        TestCommand(options);
        w->updateMenuStates();
    });
    RegisterOperation(CMD_VIEW, [w](const CommandContext& c) {
        ViewCommand(*w->list(), c.source == CommandSource::Toolbar, c.shift, AsOwner(w));
        Refresh(*w);
    });
    RegisterOperation(CMD_VIEW_OUTPUT, [w](const CommandContext&) { ViewLastOutput(AsOwner(w)); });
    RegisterOperation(CMD_CONFIGURATION, [w](const CommandContext&) {
        ConfigurationEffects effects;
        effects.relayoutColumns = [w] {
            w->layoutColumns();
            w->list()->redraw();
        };
        effects.applyBackground = [w] { w->update(); };
        effects.applyAlwaysOnTop = [w] { w->applyAlwaysOnTop(); };
        effects.resortList = [w] { w->setSortOrder(Options().sortCommand); };
        effects.relayoutToolbar = [w] {
            w->applyToolbarStyle();
            w->layoutColumns();
        };
        ConfigurationCommand(AsOwner(w), effects);
        w->updateMenuStates();
    });
    MainWindowHooks& hooks = WindowHooksOfMain();
    hooks.openMember = [w](std::size_t position) {
        OpenListMember(position, AsOwner(w));
        Refresh(*w);
    };
    hooks.viewLastOutput = [w] { ViewLastOutput(AsOwner(w)); };
    hooks.capturedOutputAvailable = [] { return LastOutputAvailable(); };
}

}  // namespace orvane
