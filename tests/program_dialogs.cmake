# Each program links only its own dialog: the preparation program holds no converter dialog and needs
# no sound library (the converter dialog's Play), the converter holds no preparation dialog, the player
# holds no dialog and needs no toolkit.
find_program(ZN_NM nm)
find_program(ZN_READELF readelf)
if(ZN_NM AND ZN_READELF)
  add_test(NAME ProgramsLinkOnlyTheirOwnDialog
    COMMAND sh -c "symbols() { '${ZN_NM}' -C \"$1\" | grep -q \"$2\"; }
      needs() { '${ZN_READELF}' -d \"$1\" | grep NEEDED | grep -q \"$2\"; }
      symbols \"$1\" 'zn::app::PrepareDialog::' && ! symbols \"$1\" 'zn::app::ConvertDialog::' && ! needs \"$1\" SDL2 &&
      symbols \"$2\" 'zn::app::ConvertDialog::' && ! symbols \"$2\" 'zn::app::PrepareDialog::' &&
      ! symbols \"$3\" 'Dialog::' && ! needs \"$3\" fltk" sh
      $<TARGET_FILE:Zn_Converter_preparation> $<TARGET_FILE:Zn_Converter> $<TARGET_FILE:Zn_Player>)
endif()
