// The configuration record.
#include "game/rules/base/config_record.h"

t_config config;
