/*
 * Keeps each program-wide object in raw storage of its own, builds them only when
 * BuildProgramObjects walks the step table, and tears them down in the reverse order in
 * DestroyProgramObjects. The exported references are bound to that storage during static
 * initialisation, so their addresses never change, but the objects behind them are alive only
 * between those two calls. DestroyProgramObjects calls StopProgramThreads itself before anything
 * is destroyed. A trace callback given at build time is kept and told of every build and every
 * destruction.
 */
#include "shell/ProgramObjects.h"

#include <new>

#include "ui/BusyAnimation.h"

namespace {

// Room for one program-wide object, built and destroyed explicitly.
template <class T>
class ProgramObject {
public:
    // Returns the storage seen as a T whether or not Build has run; the object behind it is alive
    // only from Build until Destroy.
    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }
    void Build()
    {
        // A second Build leaves the existing object in place instead of constructing over it; T is
        // always default-constructed.
        if (!m_built) new (m_storage) T();
        m_built = true;
    }
    void Destroy()
    {
        // On a slot that was never built, or was already destroyed, this does nothing, so repeated
        // calls have no effect.
        if (m_built) Get().~T();
        m_built = false;
    }
    bool Built() const { return m_built; }

private:
    // Sized and aligned for exactly one T, so placement new can put the object here.
    alignas(T) unsigned char m_storage[sizeof(T)];
    bool m_built = false;
};

ProgramObject<CJournalFilterDlg> s_journalFilter;
ProgramObject<CMessageDlg> s_messageBox;
ProgramObject<std::array<COwnerButton, MAIN_BUTTON_SLOTS>> s_mainButtons;
ProgramObject<std::array<COwnerButton, PARAM_MENU_BUTTONS>> s_paramMenuButtons;
ProgramObject<std::array<COwnerButton, DATA_MENU_BUTTONS>> s_dataMenuButtons;
ProgramObject<std::array<COwnerButton, SETTINGS_MENU_BUTTONS>> s_settingsMenuButtons;
ProgramObject<CLanguage> s_language;
ProgramObject<CSettingsModel> s_settings;
ProgramObject<CLinkMonitor> s_linkMonitor;
ProgramObject<CCardWatch> s_cardWatch;
ProgramObject<CProgramFolder> s_programFolder;
ProgramObject<CMeasureController> s_measureController;
ProgramObject<CScheme> s_scheme;
ProgramObject<CSchemeFile> s_schemeFile;
ProgramObject<CLanguage> s_language2;
ProgramObject<CLanguage> s_language3;
ProgramObject<CLanguage> s_language4;
ProgramObject<CSchemeView> s_schemeView;
ProgramObject<CProgramFolder> s_logFolder;

// One step of the table: how to build and destroy one object.
struct Step {
    const char* name;
    void (*build)();
    void (*destroy)();
};

// Each instantiation is tied to one ProgramObject by reference, so its lambdas capture nothing,
// convert to plain function pointers and let kSteps be constexpr.
template <auto& object>
constexpr Step MakeStep(const char* name)
{
    return Step{name, [] { object.Build(); }, [] { object.Destroy(); }};
}

// The order of construction; destruction runs it backwards.
constexpr Step kSteps[] = {
    MakeStep<s_journalFilter>("g_journalFilter"),
    MakeStep<s_messageBox>("g_messageBox"),
    MakeStep<s_mainButtons>("g_mainButtons"),
    MakeStep<s_paramMenuButtons>("g_paramMenuButtons"),
    MakeStep<s_dataMenuButtons>("g_dataMenuButtons"),
    MakeStep<s_settingsMenuButtons>("g_settingsMenuButtons"),
    MakeStep<s_language>("g_language"),
    MakeStep<s_settings>("g_settings"),
    MakeStep<s_linkMonitor>("g_linkMonitor"),
    MakeStep<s_cardWatch>("g_cardWatch"),
    MakeStep<s_programFolder>("g_programFolder"),
    MakeStep<s_measureController>("g_measureController"),
    MakeStep<s_scheme>("g_scheme"),
    MakeStep<s_schemeFile>("g_schemeFile"),
    MakeStep<s_language2>("g_language2"),
    MakeStep<s_language3>("g_language3"),
    MakeStep<s_language4>("g_language4"),
    MakeStep<s_schemeView>("g_schemeView"),
    MakeStep<s_logFolder>("g_logFolder"),
};
// 19 steps, one for each ProgramObject above.
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];

// Kept from BuildProgramObjects so that DestroyProgramObjects reports through the same callback.
ProgramObjectTrace s_trace = nullptr;
bool s_built = false;

}  // namespace

// Binding needs only the storage address, so these references exist from static initialisation on,
// but they reach a live object only while ProgramObjectsBuilt is true.
CJournalFilterDlg& g_journalFilter = s_journalFilter.Get();
CMessageDlg& g_messageBox = s_messageBox.Get();
std::array<COwnerButton, MAIN_BUTTON_SLOTS>& g_mainButtons = s_mainButtons.Get();
std::array<COwnerButton, PARAM_MENU_BUTTONS>& g_paramMenuButtons = s_paramMenuButtons.Get();
std::array<COwnerButton, DATA_MENU_BUTTONS>& g_dataMenuButtons = s_dataMenuButtons.Get();
std::array<COwnerButton, SETTINGS_MENU_BUTTONS>& g_settingsMenuButtons = s_settingsMenuButtons.Get();
CLanguage& g_language = s_language.Get();
CSettingsModel& g_settings = s_settings.Get();
CLinkMonitor& g_linkMonitor = s_linkMonitor.Get();
CCardWatch& g_cardWatch = s_cardWatch.Get();
CProgramFolder& g_programFolder = s_programFolder.Get();
CMeasureController& g_measureController = s_measureController.Get();
CScheme& g_scheme = s_scheme.Get();
CSchemeFile& g_schemeFile = s_schemeFile.Get();
CLanguage& g_language2 = s_language2.Get();
CLanguage& g_language3 = s_language3.Get();
CLanguage& g_language4 = s_language4.Get();
CSchemeView& g_schemeView = s_schemeView.Get();
CProgramFolder& g_logFolder = s_logFolder.Get();

HINSTANCE g_hInstance = nullptr;
int g_mainScreenActive = 0;
ParamBlock g_paramBlock = {};

void BuildProgramObjects(ProgramObjectTrace trace)
{
    // A second call returns at once, and its trace argument is ignored.
    if (s_built) return;
    s_trace = trace;
    for (const Step& step : kSteps) {
        step.build();
        if (s_trace) s_trace(step.name, true);
    }
    s_built = true;
}

void StopProgramThreads()
{
    StopBusyAnimation();
    // The Built checks let this run before BuildProgramObjects and after DestroyProgramObjects;
    // the busy animation is stopped without any check.
    if (s_cardWatch.Built()) g_cardWatch.Stop();
    if (s_linkMonitor.Built()) g_linkMonitor.Stop();
}

void DestroyProgramObjects()
{
    if (!s_built) return;
    // Threads are stopped first, so no worker thread still runs while the objects are being
    // destroyed.
    StopProgramThreads();
    // Reverse of kSteps: g_logFolder is destroyed first and g_journalFilter last.
    for (int i = kStepCount - 1; i >= 0; --i) {
        kSteps[i].destroy();
        if (s_trace) s_trace(kSteps[i].name, false);
    }
    s_built = false;
    // Cleared so that a later build without a trace reports nothing.
    s_trace = nullptr;
}

bool ProgramObjectsBuilt()
{
    return s_built;
}
