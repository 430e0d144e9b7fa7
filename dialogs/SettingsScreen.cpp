/*
 * Creates the controls the settings screens share, each at a fixed place and size, and picks a
 * double-tapped row out of a list's WM_NOTIFY.
 */
#include "dialogs/SettingsScreen.h"

#include "platform/WinCtrl.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCaptionHeight = 18;
constexpr int kRadioHeight = 20;

}  // namespace

HWND CreateConfirmButton(COwnerButton& button, HWND owner, HINSTANCE instance, int id, LPCWSTR caption)
{
    // The caption is set whether or not creation gave a window, and the created window is returned
    // to the caller.
    HWND made = button.Create(owner, instance, 170, 223, 141, 41, id, 210, 210, 0);
    SetConfirmCaption(button, caption);
    return made;
}

void SetConfirmCaption(COwnerButton& button, LPCWSTR caption)
{
    button.SetCaption(caption, kWhite, FALSE, FALSE, FALSE, 0, kCaptionHeight);
}

void CreateTableList(CListViewCtl& list, HWND owner, HINSTANCE instance, int id, HFONT font)
{
    list.Create(owner, instance, id, 15, 55, 450, 155, TRUE, TRUE);
    // The font is applied only when both the list window and a font exist.
    if (list.m_hWnd && font) list.SetFont(font);
}

HWND CreateRadio(COwnerButton& radio, HWND owner, HINSTANCE instance, LPCWSTR text, int x, int y, int width, int id,
                 HFONT font)
{
    HWND made = radio.CreateCheck(owner, instance, text, x, y, width, kRadioHeight, id);
    if (made && font) radio.SetFont(font);
    return made;
}

int DoubleTappedRow(LPARAM lParam, int id, CListViewCtl& list)
{
    // A null lParam gives -1 before the header is read.
    if (lParam == 0) return -1;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->idFrom != static_cast<UINT_PTR>(id) || header->code != static_cast<UINT>(NM_DBLCLK)) return -1;
    // The row comes from the list's current selection, not from the notification.
    return list.GetSelected();
}
