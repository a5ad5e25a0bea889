// Compiled against the highest stage (fitting, which links every stage below it), this
// include of the conversion run must fail: a stage never calls the run.
#include "run/run.h"
