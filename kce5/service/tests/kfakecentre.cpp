#include "kfakecentre.h"
