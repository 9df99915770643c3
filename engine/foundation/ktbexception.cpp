#include "ktbexception.h"

KTBException::~KTBException() = default;
