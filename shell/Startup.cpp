// Start-up of the measuring application: the single-instance check, the main
// window (whose procedure is the start screen) and the device set-up made
// once at start.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/WinKernel.h"
#include "platform/WinShell.h"
#include "platform/WinText.h"
#include "resources/ResourceIds.h"
#include "sensor/BTDeviceFile.h"
#include "settings/CatalogFiles.h"
#include "settings/DBJournal.h"
#include "settings/DeviceSetup.h"
#include "settings/ProgramFolder.h"
#include "shell/ProgramObjects.h"
#include "shell/Shell.h"

namespace {

constexpr int kTextChars = 150;
// A first copy that is still starting has claimed the program but not yet
// made its window; the second copy waits this long for it.
constexpr int kFindTries = 40;
constexpr DWORD kFindPauseMs = 50;
// A copy woken to end stops its threads first; it is given this long.
constexpr int kEndTries = 600;

StartOutcome s_outcome = StartOutcome::Failed;

void RepaintOwner(HWND owner)
{
    if (owner && IsWindow(owner)) InvalidateRect(owner, nullptr, FALSE);
}

// What became of the copy that holds the card.
enum class OtherCopy { BroughtToFront, Woken, ShowsNoWindow };

OtherCopy BringOtherCopyToFront(LPCWSTR className, LPCWSTR title)
{
    for (int i = 0; i < kFindTries; ++i) {
        if (HWND other = FindWindowW(className, title)) {
            // The lowest bit brings the window's owned screens along.
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(other) | 1));
            return OtherCopy::BroughtToFront;
        }
        Sleep(kFindPauseMs);
    }
    // The other copy shows no window: it is asleep after closing its
    // windows, or ending. The operator learns why nothing came up.
    if (qplat::WakeOtherCopy(className)) return OtherCopy::Woken;
    std::fprintf(stderr, "Qav5_PA: another copy of the program holds this card but shows no window; "
                         "not starting a second one\n");
    return OtherCopy::ShowsNoWindow;
}

// Whether `path` is a folder; where it is none, *refused tells a path the
// platform refused (a link on the way that leads out of the root).
bool IsFolder(const std::u16string& path, bool* refused)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    *refused = attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_ACCESS_DENIED;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A device root that no card was laid out on shows every caption as its bare
// text id, and no screen can say why (the texts are what is missing): the
// one who started the program learns it on standard error.
void TellMissingProgramFiles()
{
    CProgramFolder programFolder;
    std::u16string missing = programFolder.GetPath();
    bool refused = false;
    if (IsFolder(missing, &refused)) {
        missing += u"Language\\";
        if (IsFolder(missing, &refused)) return;
    }
    // Without a card named in the registry the program folder is "\Autorun\"
    // in the root itself, where no card was ever laid out: the line says why
    // it is not democard's "\SDMMC\Autorun\".
    const bool noCard = missing.rfind(u"\\Autorun\\", 0) == 0;
    const std::string root = qplat::DeviceRoot();
    // A refused path has no host path of its own: the one its name gives.
    std::string host = qplat::HostPath(missing);
    if (host.empty()) {
        host = root + qplat::ToUtf8(missing);
        std::replace(host.begin() + static_cast<std::ptrdiff_t>(root.size()), host.end(), '\\', '/');
    }
    std::fprintf(stderr,
                 "Qav5_PA: the device root %s has no folder %s (%s%s)%s, so the screens show text ids instead of "
                 "texts; lay out a demo card there with: build/<dir>/tools/democard/democard --root %s --data data\n",
                 root.c_str(), qplat::ToUtf8(missing).c_str(), host.c_str(),
                 refused ? ": a link on the way leads out of the root, and is refused" : "",
                 noCard ? ": its registry names no storage card (democard names \\SDMMC, and lays out "
                          "\\SDMMC\\Autorun\\)"
                        : "",
                 root.c_str());
}

}  // namespace

StartOutcome LastStartOutcome()
{
    return s_outcome;
}

ATOM RegisterMainWindowClass(HINSTANCE instance, LPCWSTR className)
{
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = className;
    return RegisterClassW(&wc);
}

namespace {

bool s_claimedBeforeScreen = false;

// The claim on the device root: the single-copy lock, else the window check
// alone. CannotClaim only when neither guard can be had (said then).
qplat::InstanceClaim TakeClaim(LPCWSTR className)
{
    // The claim is held for the life of the process, so two copies started at
    // once cannot both pass the check.
    std::string why;
    qplat::InstanceClaim claim = qplat::ClaimProgramInstance(className, &why);
    if (claim != qplat::InstanceClaim::CannotClaim) return claim;
    // A card whose platform folder cannot be written is no sign of a second
    // copy. The window check is then the only guard, taken now: without it
    // two copies could write one card.
    std::string guardWhy;
    claim = qplat::ClaimMainWindowName(className, &guardWhy);
    if (claim == qplat::InstanceClaim::CannotClaim)
        std::fprintf(stderr, "Qav5_PA: %s, and %s: not starting\n", why.c_str(), guardWhy.c_str());
    if (claim == qplat::InstanceClaim::Claimed)
        std::fprintf(stderr, "Qav5_PA: %s; only the window check keeps a second copy away\n", why.c_str());
    return claim;
}

// The program's claim on the device root: Started when this copy holds it.
StartOutcome ClaimCard(HINSTANCE instance)
{
    WCHAR title[kTextChars] = {};
    WCHAR className[kTextChars] = {};
    LoadStringW(instance, IDS_APP_TITLE, title, kTextChars);
    LoadStringW(instance, IDS_APP_CLASS, className, kTextChars);
    qplat::InstanceClaim claim = TakeClaim(className);
    if (claim == qplat::InstanceClaim::HeldByAnother) {
        if (BringOtherCopyToFront(className, title) != OtherCopy::Woken) return StartOutcome::AnotherInstance;
        // The copy woke to end, as its power key asked: the one who started
        // this copy wants a program, so this one starts once that one is gone.
        for (int i = 0; i < kEndTries && claim == qplat::InstanceClaim::HeldByAnother; ++i) {
            Sleep(kFindPauseMs);
            claim = TakeClaim(className);
        }
        if (claim == qplat::InstanceClaim::HeldByAnother) {
            std::fprintf(stderr, "Qav5_PA: another copy of the program was asleep on this card and has been woken, "
                                 "but it did not end; not starting a second one\n");
            return StartOutcome::AnotherInstance;
        }
        if (claim == qplat::InstanceClaim::Claimed)
            std::fprintf(stderr, "Qav5_PA: another copy of the program was asleep on this card; it has been woken "
                                 "and has ended, so this one starts\n");
    }
    return claim == qplat::InstanceClaim::Claimed ? StartOutcome::Started : StartOutcome::Unguarded;
}

}  // namespace

StartOutcome ClaimDeviceRoot(HINSTANCE instance)
{
    s_outcome = ClaimCard(instance);
    s_claimedBeforeScreen = s_outcome == StartOutcome::Started;
    return s_outcome;
}

BOOL InitInstance(HINSTANCE instance, int show)
{
    g_hInstance = instance;
    SHInitExtraControls();
    WCHAR title[kTextChars] = {};
    WCHAR className[kTextChars] = {};
    LoadStringW(instance, IDS_APP_TITLE, title, kTextChars);
    LoadStringW(instance, IDS_APP_CLASS, className, kTextChars);
    s_outcome = s_claimedBeforeScreen ? StartOutcome::Started : ClaimCard(instance);
    if (s_outcome != StartOutcome::Started) return FALSE;
    s_outcome = StartOutcome::Failed;
    TellMissingProgramFiles();
    // A save that a kill or a power cut stopped half-way is undone before
    // anything reads the journals, catalogues or paired sensors; only now,
    // with the program claimed, is no other copy in the middle of one. Why
    // one stays held back goes with the notice: a read-only card and a
    // failing one want other steps.
    CFixedRecordFile::Refusal heldBy = CFixedRecordFile::Refusal::None;
    FileKind heldKind = FileKind::Journal;
    int heldBack = RollBackCutOffSaves(&heldBy, &heldKind);
    CBTDeviceFile sensors;
    if (!sensors.RollBackCutOff()) {
        ++heldBack;
        const CFixedRecordFile::Refusal graver = CFixedRecordFile::Graver(heldBy, sensors.LastRefusal());
        if (graver != heldBy) heldKind = FileKind::Sensors;
        heldBy = graver;
    }
    if (!RegisterMainWindowClass(instance, className)) return FALSE;
    SetLinkMonitorRepaintHook(RepaintOwner);
    HWND window = CreateWindowExW(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!window) return FALSE;
    ShowWindow(window, show);
    UpdateWindow(window);
    if (heldBack > 0)
        PostMessageW(window, WM_CUT_OFF_SAVE_NOTICE, static_cast<WPARAM>(heldBy), static_cast<LPARAM>(heldKind));
    ApplyDeviceRegistry(&g_programFolder);
    EnableBluetoothCardMode();
    s_outcome = StartOutcome::Started;
    return TRUE;
}
