#pragma once
// The demo program's windows of the maker's widgets and the ribbon (kat_demo_kit.cpp).
class QWidget;

// They close when the main window closes.
void showKitDemoWindows(QWidget *mainWindow);
