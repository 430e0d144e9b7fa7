// The card's settings ("param.qav") as the program holds them: one model for
// the whole program, built with the other program-wide objects and handed to
// every screen.
//
// Screens read the settings from it and change them only by handing it an
// edit (CParamEdit), which is applied to the card's block as it is at the
// moment of writing. After every save, written or refused, the model reads
// what the card then holds and tells every screen that listens, so a screen
// never refills from the card by hand. The whole block is written only by the
// factory block of a card without settings, here, and by a card laid out anew
// (CParamBlockWriter, which no screen links).
#pragma once

#include <functional>
#include <vector>

#include "settings/ParamFile.h"
#include "settings/StoredModels.h"

// What the last read of the card's settings found.
enum class SettingsState {
    Loaded,      // the card's block (a short file: the factory values in the rest)
    Missing,     // no file, or an empty one: the factory values
    Unreadable,  // the file is there but cannot be read: the factory values, never written
};

class CSettingsModel {
public:
    CSettingsModel();
    ~CSettingsModel();

    CSettingsModel(const CSettingsModel&) = delete;
    CSettingsModel& operator=(const CSettingsModel&) = delete;

    // The program's model: the one the program built (the latest of those
    // alive), else one made on first use and kept to the end of the process
    // (a screen run on its own, as in a test). Each read and write opens the
    // settings file of the device root of that moment.
    static CSettingsModel& Program();

    // Reads the card's block. Where the file is missing, the factory values
    // stand for it, written to the card when `writeFactory` says so; a file
    // that cannot be read is never written, and its factory values are shown
    // until it can be read.
    SettingsState Load(bool writeFactory);
    SettingsState State() const { return m_state; }
    // The block as last read or written (the factory values where none was).
    const ParamBlock& Block() const { return m_block; }

    // A screen's save: the edit onto the card's block as it is now (see
    // CParamFile::Save). `before` gets the card's block it was applied to.
    // Every listener is then told what the card holds.
    WriteOutcome Save(const CParamEdit& edit, ParamBlock* before = nullptr);

    // A delete of an entry the settings may name as the current one: the
    // card's settings are read as the delete goes out, and where they name
    // the entry (`isCurrent`) or cannot be read nothing is deleted (`held`
    // tells which; the outcome is then Changed or Unreadable). Every listener
    // is then told what the card holds.
    enum class Held { No, Current, SettingsUnreadable };
    WriteOutcome DeleteUnlessCurrent(const std::function<bool(const ParamBlock&)>& isCurrent,
                                     const std::function<WriteOutcome()>& remove, Held* held);

    // Listeners are told the block after every save or guarded delete, in the
    // order they came; `key` names one for Forget.
    using Listener = std::function<void(const ParamBlock&)>;
    void Listen(const void* key, Listener listener);
    void Forget(const void* key);

private:
    // Reads the card into the block; the state it found.
    SettingsState Read();
    void TellListeners();

    ParamBlock m_block{};
    SettingsState m_state = SettingsState::Missing;
    std::vector<std::pair<const void*, Listener>> m_listeners;
    CSettingsModel* m_previous = nullptr;
};
