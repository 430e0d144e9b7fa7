/*
 * Compares a file on the card with what a folder listing showed of it, by size and last-write
 * time, and deletes it only while the two still match. FindAsListed makes one FindFirstFileW
 * lookup; DeleteAsListed runs it first and sorts both lookup and delete errors through
 * IsGoneError.
 */
#include "settings/StoredFiles.h"

ListedFile ListedFileOf(const WIN32_FIND_DATAW& found)
{
    ListedFile file;
    file.listed = true;
    file.sizeHigh = found.nFileSizeHigh;
    file.sizeLow = found.nFileSizeLow;
    file.written = found.ftLastWriteTime;
    return file;
}

bool IsGoneError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

ListedState FindAsListed(LPCWSTR path, const ListedFile& listed)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path, &found);
    // A lookup that fails because the file or its folder is missing is Gone; any other error
    // leaves the card's state unknown.
    if (find == INVALID_HANDLE_VALUE) return IsGoneError(GetLastError()) ? ListedState::Gone : ListedState::Failed;
    FindClose(find);
    const ListedFile now = ListedFileOf(found);
    // An expectation with listed false never matches, so any file found is Changed and never
    // deleted.
    const bool same = listed.listed && now.sizeHigh == listed.sizeHigh && now.sizeLow == listed.sizeLow &&
                      now.written.dwLowDateTime == listed.written.dwLowDateTime &&
                      now.written.dwHighDateTime == listed.written.dwHighDateTime;
    return same ? ListedState::Same : ListedState::Changed;
}

DeleteOutcome DeleteAsListed(LPCWSTR path, const ListedFile& listed)
{
    switch (FindAsListed(path, listed)) {
    case ListedState::Gone: return DeleteOutcome::Gone;
    case ListedState::Failed: return DeleteOutcome::Failed;
    case ListedState::Changed: return DeleteOutcome::Changed;
    case ListedState::Same: break;
    }
    if (DeleteFileW(path)) return DeleteOutcome::Deleted;
    const DWORD error = GetLastError();
    if (error == ERROR_CHANGE_NOT_CONFIRMED) return DeleteOutcome::Unconfirmed;
    // A file that vanished between the lookup and the delete counts as Gone, not Failed.
    return IsGoneError(error) ? DeleteOutcome::Gone : DeleteOutcome::Failed;
}
