#include "window/hooks.h"

namespace orvane {
namespace {

MainWindowHooks g_hooks;

}  // namespace

MainWindowHooks& WindowHooksOfMain() { return g_hooks; }
void ResetMainWindowHooks() { g_hooks = MainWindowHooks{}; }

}  // namespace orvane
