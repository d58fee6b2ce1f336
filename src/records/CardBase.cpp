#include "CardBase.h"

namespace k5t {

CardBase::~CardBase() = default;

}  // namespace k5t
