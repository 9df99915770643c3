// Precompiled for every test program: the common headers and GoogleTest.
#ifndef KTB_PCH_TEST_H
#define KTB_PCH_TEST_H

#include "ktb_pch.h"
#include <gtest/gtest.h>

#endif
