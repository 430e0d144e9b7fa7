/*
 * Writes a settings block through a new CParamFile, or fills it with factory defaults and then
 * writes it.
 */
#include "settings/writer/ParamBlockWriter.h"

int CParamBlockWriter::Save(ParamBlock* block)
{
    return CParamFile().Save(block);
}

bool CParamBlockWriter::WriteDefaults(ParamBlock* block)
{
    // A null block is refused before any defaults are written into it.
    if (!block) return false;
    CParamFile::PutDefaults(block);
    return Save(block) == 1;
}
