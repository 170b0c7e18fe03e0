// Handler operations this back end does not serve yet: each reports "not
// available" (-1, or null) and changes nothing.
#include "frontend/genwnd_qt/qt_gui_handler.h"

namespace {
// Answers each call with a constant and reads none of its arguments, so null windows and pointers
// are accepted. The answer follows the return type: kNotAvailable for status results, null for
// pointers, and 0 for GetNativeHandle, GetControlId, TrackPopupMenu and Exec. Output parameters
// and buffers keep whatever the caller had in them, so a caller has to test the result before
// reading them. No state is shared and no call order matters. C++ allows one definition of a
// member per program, so these cannot be linked together with other definitions of the same
// operations.
constexpr int32_t kNotAvailable = -1;
}

// No widget is made, wnd is left as it was and its OnCreate is not called, so a caller must not go
// on to use the window after -1.
int32_t QtGuiHandler::CreateWnd(GenWnd *, GenWnd *, const char *, uint32_t, uint32_t, int32_t,
                                int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::Show(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::Hide(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::Enable(GenWnd *, bool) { return kNotAvailable; }
int32_t QtGuiHandler::Close(GenWnd *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::Scroll(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
// The -1 is nonzero, so the three state queries need a comparison with 1 or a sign check; a plain
// truth test would take it as yes.
int32_t QtGuiHandler::IsEnabled(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::IsVisible(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::IsChecked(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::SetChecked(GenWnd *, int32_t) { return kNotAvailable; }
// The result type is unsigned, where -1 would turn into the largest value and look like a handle;
// 0 reads as no handle.
uintptr_t QtGuiHandler::GetNativeHandle(GenWnd *) { return 0; }
int32_t QtGuiHandler::SetParent(GenWnd *, GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::GetControlId(GenWnd *) { return 0; }
int32_t QtGuiHandler::CaptureMouse(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::ReleaseMouse(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::SetFocus(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::SetCursor(GenWnd *, ZO_GUI::CursorType) { return kNotAvailable; }
int32_t QtGuiHandler::SetToolTip(GenWnd *, const char *) { return kNotAvailable; }
int32_t QtGuiHandler::ClientToScreen(GenWnd *, int32_t *, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::ScreenToClient(GenWnd *, int32_t *, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::SetCursorPos(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::GetCursorPos(GenWnd *, int32_t *, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::SetText(GenWnd *, const char *) { return kNotAvailable; }
// The buffer is not even zero-terminated here, so it cannot be read as a string after the call.
int32_t QtGuiHandler::GetText(GenWnd *, char *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::Resize(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::SetClientSize(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::SetMinSize(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::Move(GenWnd *, int32_t, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::SetGeometry(GenWnd *, int32_t, int32_t, int32_t, int32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::GetWindowSize(GenWnd *, int32_t *, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::GetClientSize(GenWnd *, int32_t *, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::GetWindowRect(GenWnd *, int32_t *, int32_t *, int32_t *, int32_t *) {
  return kNotAvailable;
}
int32_t QtGuiHandler::SetBackgroundColor(GenWnd *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::SetTextColor(GenWnd *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::ShowMessageBox(GenWnd *, const char *, const char *, uint32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::InvalidateRect(GenWnd *, ZO_GUI::Rect *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::Redraw(GenWnd *, ZO_GUI::Rect *) { return kNotAvailable; }
int32_t QtGuiHandler::GetSysColor(int32_t, int32_t *) { return kNotAvailable; }
int32_t QtGuiHandler::GetDefaultFont(int32_t, FontDesc *) { return kNotAvailable; }
int32_t QtGuiHandler::ChooseFont(GenWnd *, FontDesc *) { return kNotAvailable; }
int32_t QtGuiHandler::OpenFileDialog(GenWnd *, char *, int32_t, const char *, const char *,
                                     int32_t, const char *, const char *, int32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::SaveFileDialog(GenWnd *, char *, int32_t, const char *, const char *,
                                     int32_t, const char *, const char *, int32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::FolderDialog(GenWnd *, char *, int32_t, const char *, int32_t,
                                   const char *) {
  return kNotAvailable;
}
// Width and height are not stored along with the null result.
ZO_GUI::PixelRGB *QtGuiHandler::LoadImageFile(const char *, int32_t *, int32_t *) {
  return nullptr;
}
ZO_GUI::PaintStruct *QtGuiHandler::BeginPaint(int32_t, int32_t) { return nullptr; }
// Accepts the null that BeginPaint returns, so a paired call needs no check.
void QtGuiHandler::EndPaint(ZO_GUI::PaintStruct *) {}
int32_t QtGuiHandler::GetUpdateRect(GenWnd *, ZO_GUI::Rect *) { return kNotAvailable; }
int32_t QtGuiHandler::GetUpdateRects(GenWnd *, RectCallback *) { return kNotAvailable; }
ZO_GUI::Menu *QtGuiHandler::NewMenu(GenWnd *) { return nullptr; }
void QtGuiHandler::DeleteMenu(GenWnd *, ZO_GUI::Menu *) {}
// In qt_painting_menus.cpp 0 is also the answer for a menu closed without a choice, so callers
// take their no-selection path.
int32_t QtGuiHandler::TrackPopupMenu(GenWnd *, ZO_GUI::Menu *, int32_t, int32_t) { return 0; }
int32_t QtGuiHandler::SetScrollInfo(GenWnd *, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return kNotAvailable;
}
int32_t QtGuiHandler::GetScrollInfo(GenWnd *, int32_t, int32_t *, int32_t *, int32_t *) {
  return kNotAvailable;
}
// Returns at once instead of blocking until the dialog closes, so code after the call runs
// straight away.
int32_t QtGuiHandler::DoModal(GenWnd *) { return kNotAvailable; }
int32_t QtGuiHandler::EndModal(GenWnd *, int32_t) { return kNotAvailable; }
int32_t QtGuiHandler::Exec(GenWnd *, uint32_t, intptr_t, intptr_t) { return 0; }
