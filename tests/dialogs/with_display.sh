#!/bin/sh
# Runs a dialog program on a virtual X display of its own. Listing the tests needs no display.
case " $* " in
  *" --gtest_list_tests "*) exec "$@" ;;
esac
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
