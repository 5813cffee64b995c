// RunZipEngine: changes to a ZIP archive through the built-in zip engine, or
// "not done" when the job belongs to the external zip program.
#include <string>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "engine/namelist.h"
#include "settings/settings.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/outlog.h"

namespace orvane {
namespace {

constexpr int kTextOutOfMemory = 334;
constexpr int kOutOfMemoryHelpTopic = 110;

const char* YesNo(bool on) { return on ? "yes" : "no"; }

// Whether the engine may do this job at all. Disk spanning is not offered
// on this platform (no program here asks for the next disk), so the
// spanning rule of the external zip program never applies.
bool EngineMayZip(const OpenArchive& a) {
    if (!DescriptorOf(a.kind).built_in.write) return false;
    if (a.zip.needs_external_unzip) return false;   // the archive spans disks
    if (!Options().internalZip) return false;
    if (Zip64GoesExternal(a, "pkzip")) return false;
    if (!ZipMethodsBuiltIn(a)) return false;
    // Encrypted members and a password: ours unless the external program is configured.
    if ((a.list.any_encrypted || !a.password.empty()) && !BuiltInZipEncrypts()) return false;
    return true;
}

struct ActionText {
    int action;
    const char* logName;
};

ActionText ActionOf(int operation) {
    switch (operation) {
    case ZIPOP_ADD: return {ZIP_ACTION_ADD, "Add"};
    case ZIPOP_FRESHEN: return {ZIP_ACTION_FRESHEN, "Freshen"};
    case ZIPOP_MOVE: return {ZIP_ACTION_ADD, "Move"};
    case ZIPOP_UPDATE: return {ZIP_ACTION_UPDATE, "Update"};
    case ZIPOP_DELETE: return {ZIP_ACTION_DELETE, "Delete"};
    default: InternalError("izip", __LINE__);
    }
}

}  // namespace

int RunZipEngine(int operation, std::optional<std::string_view> namesText, const NameList* names, int& result,
                 bool dosNames, ZipNames nameMode) {
    const ActionText act = ActionOf(operation);
    const OpenArchive& a = Open();
    if (!EngineMayZip(a)) return 0;
    const OptionsRecord& o = Options();
    const Settings& settings = CurrentSettings();
    const bool deleting = operation == ZIPOP_DELETE;

    ClearOutputLog();
    ZipRequest request{};
    request.dosNames = dosNames ? 1 : 0;
    request.exactNames = nameMode == ZipNames::Literal ? 1 : 0;
    request.move = operation == ZIPOP_MOVE ? 1 : 0;
    request.recurse = o.recurse ? 1 : 0;
    request.storePaths = o.saveDirInfo ? 1 : 0;
    request.method = ZIP_METHOD_DEFLATE;
    if (!deleting) {
        const ZipCompression c = MapZipCompression(o.zipCompression);
        request.method = c.method;
        request.level = c.level;
        if (Adapters().zipLevel >= 1 && Adapters().zipLevel <= 9) {
            request.method = ZIP_METHOD_DEFLATE;
            request.level = Adapters().zipLevel;
        }
    }
    request.action = act.action;
    if (deleting) request.recurse = 1;

    const std::string statusText = deleting ? "Deleting" : "Searching ...";
    std::string logLine = std::string("Action: ") + act.logName;
    if (!deleting)
        logLine += FormatText(" Recurse: %s Save Full Path: %s",
                              {std::string_view(YesNo(request.recurse)), std::string_view(YesNo(request.storePaths))});
    AppendOutputLine(logLine);
    TraceLine(logLine);

    const std::string archive = a.path;
    request.archive = archive.c_str();
    // The work directory applies always, or with "ZipTempRemovableOnly"
    // only to archives on removable media.
    const std::string& workDir = settings.workDir;
    if (!workDir.empty() && (!settings.workDirRemovableOnly || IsRemovableDrive(a.path)))
        request.tempDir = workDir.c_str();

    OwnedNameList typed;
    if (namesText) {
        if (!typed.fromText(*namesText)) {
            ShowError(kOutOfMemoryHelpTopic, nullptr, kTextOutOfMemory);
            return 0;
        }
        request.names = typed.get();
    } else {
        request.names = names;
    }

    EngineHost& host = CurrentEngineHost();
    HostBridge bridge(host);
    bridge.attach(request);
    request.dosAlloc = settings.dosAlloc;
    // New members are encrypted with the archive's password; no log line names it.
    if (!deleting && !a.password.empty()) {
        request.password = a.password.c_str();
        request.encryption = settings.zipEncryption == 1 ? ZIP_ENCRYPT_TRADITIONAL : ZIP_ENCRYPT_AES256;
    }

    EnterBusy();
    host.statusLine(statusText);
    TraceLine(statusText);
    MarkOperationStart();
    const int ran = Adapters().zip(&request);

    LeaveBusy();
    Host().setTitle();
    host.hideMeter();
    typed.reset();
    result = request.result;
    bridge.rethrowPending();

    if (ran == ENGINE_BUSY) {
        if (!settings.programs.pkzip.empty()) return 0;
        ShowError(kEngineBusyHelpTopic, nullptr, kEngineBusyText);
        // The request was never run: its zero result must not read as success.
        result = 1;
        return 1;
    }

    if (result == ZIP_OK) BeepIfLong();
    TraceLine(FormatText("zip dosalloc %d %d", {std::int64_t{settings.dosAlloc}, std::int64_t{request.dosAlloc}}));
    if (OutputLog().warnings &&
        ShowMessage(kWarningsHelpTopic, nullptr, kWarningsQuestion, MsgIcon::Question, MsgButtons::YesNo) ==
            MsgResult::Yes)
        host.viewLastOutput();
    return 1;
}

int RunZipDeleteSelection(const ListHost& list, int& result) {
    OwnedNameList names;
    if (!NameListFromSelection(list, names)) return 0;
    return RunZipEngine(ZIPOP_DELETE, std::nullopt, names.get(), result, false, ZipNames::Literal);
}

}  // namespace orvane
