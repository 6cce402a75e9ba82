// The store file reader moved to the start-up library; the store reading entry point still includes it
// from here until it is replaced by the application's.
#pragma once

#include "quillmere/start/store_file.hpp"
