zd_add_fuzz_target(scanner SOURCES scanner.cpp LIBS zd_builder zd_counter zd_scanner zd_settings zd_platform)
