/*
 * Hands the test run to runWithApplication(), whose result becomes the exit code.
 */
#include "support/test_application.h"

int main(int argc, char** argv) { return tarnwick::test::runWithApplication(argc, argv); }
