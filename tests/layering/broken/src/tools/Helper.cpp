#include "data/Card.h"
