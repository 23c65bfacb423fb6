# End-to-end tests: the real application under Xvfb on a private session bus with the
# accessibility bus, driven through AT-SPI by a Python script that uses testing/e2e/pellmark_e2e.py.
#   pellmark_add_e2e_test(<name> <script.py>)
# The script gets --app (the built Tarnwick), --helper (pellmark-test-helper), --engine (the built
# engine, for tests that let the application run it instead of the stand-in) and --out (a folder
# for its screenshots inside the build tree). Not registered in sanitizer builds: the application
# is exercised there by its own test binaries, and Qt's X and font libraries report leaks of their
# own under LeakSanitizer.
set(PELLMARK_E2E_DIR ${CMAKE_CURRENT_LIST_DIR})

function(pellmark_add_e2e_test name script)
  if(PELLMARK_SANITIZE)
    return()
  endif()
  get_filename_component(script_path ${script} ABSOLUTE)
  add_test(NAME e2e-${name}
    COMMAND /usr/bin/python3 ${script_path}
            --app $<TARGET_FILE:Tarnwick>
            --helper $<TARGET_FILE:pellmark-test-helper>
            --engine $<TARGET_FILE:tarnwick>
            --out ${CMAKE_BINARY_DIR}/e2e-screenshots)
  set_tests_properties(e2e-${name} PROPERTIES
    LABELS "app;e2e"
    TIMEOUT 240
    ENVIRONMENT "PYTHONPATH=${PELLMARK_E2E_DIR};PYTHONDONTWRITEBYTECODE=1")
endfunction()
