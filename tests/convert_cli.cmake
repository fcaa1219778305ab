# The command-line tests run the converter program itself.
if(TARGET convert_cli_test)
  add_dependencies(convert_cli_test Zn_Converter)
endif()
