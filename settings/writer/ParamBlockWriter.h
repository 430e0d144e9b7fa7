// The whole settings block written as the program's own: a card laid out
// anew (democard) and a computer's write in the tests. It lives in a library
// of its own, which no screen links: a screen changes the settings only by an
// edit through the program's settings model.
#pragma once

#include "settings/ParamFile.h"

class CParamBlockWriter {
public:
    // Writes the whole block; 1 only when all 1436 bytes reached the file (see
    // CParamFile::Save).
    int Save(ParamBlock* block);
    // The factory defaults into the block (fields without a default keep what
    // they hold), then saved; false when the save failed.
    bool WriteDefaults(ParamBlock* block);
};
