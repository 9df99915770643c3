/*
 * Keeps the marked ribbon symbols visible outside their shared library.
 */
#pragma once
#define QTN_RIBBON_EXPORT __attribute__((visibility("default")))
