// The welcome panel as every window's backdrop.
#pragma once

class QWidget;

namespace forms {

// The main window names its welcome panel here; every screen's resize then sends it behind
// all other child windows, so it stays the backdrop of the workspace.
void SetBackdrop(QWidget* panel);
void SendBackdropToBack();

}  // namespace forms
