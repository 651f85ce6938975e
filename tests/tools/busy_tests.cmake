# Read by ctest after the tools' tests are discovered: tests that keep several
# processes busy at once, counted as that many processors.
set_tests_properties(QzbidiCli.LogsAreWrittenOutAsTheyArrive PROPERTIES PROCESSORS 3)
