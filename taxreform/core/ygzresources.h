#pragma once
// The library's compiled-in images (":/images/Resources/..."). The shared library registers them
// when it is loaded; a program that links the static core calls this once first.
void ygzRegisterResources();
