#pragma once
// The demo program's windows of the maker's widgets and the ribbon (kat_demo_kit.cpp).
void showKitDemoWindows();
