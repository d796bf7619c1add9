#pragma once
// The main window's menu handlers: connects the menu items (QActions named after their menu
// array and index, e.g. "MenuConf_1") to the windows they open. Called once, at the end of
// building the main window.

namespace torvex {

class Torvex;
struct AppContext;

void collegoMenu(Torvex& finestra, AppContext& contesto);

} // namespace torvex
