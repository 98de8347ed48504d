/*
 * Defines the Qt logging category "svc.sim", which filter rules can name.
 */
#include "sim/sim_logging.h"

Q_LOGGING_CATEGORY(lcSim, "svc.sim")
