zd_add_fuzz_target(import SOURCES import.cpp LIBS zd_importer zd_builder zd_scanner zd_settings zd_platform)
