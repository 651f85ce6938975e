# The test queues of the private print server, made with lpadmin by
# with-cupsd.sh. Each PPD gives only the make-and-model name that discovery
# reads. Network queues name their own loopback address.
make_ppd() {  # make_ppd FILE "Make and Model"
  cat > "$1" <<EOP
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TEST.PPD"
*Manufacturer: "${2%% *}"
*Product: "(${2#* })"
*ModelName: "$2"
*ShortNickName: "$2"
*NickName: "$2"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize: PickOne
*DefaultPageSize: Letter
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*DefaultImageableArea: Letter
*ImageableArea Letter: "0 0 612 792"
*DefaultPaperDimension: Letter
*PaperDimension Letter: "612 792"
EOP
}

add_queue() {  # add_queue NAME "Make and Model" DEVICE-URI
  local ppd="$VEMRA_CUPSD_ROOT/ppd/$1.ppd"
  make_ppd "$ppd" "$2"
  lpadmin -p "$1" -E -v "$3" -P "$ppd" -o printer-error-policy=abort-job 2>/dev/null
}

add_queue VemraNet "Zorvane Vemra" "socket://127.0.0.21:9100"
add_queue VemraUsb "Zorvane Vemra" "usb://Zorvane/Vemra?serial=VT000001"
add_queue VemraUsbPaused "Zorvane Vemra" "usb://Zorvane/Vemra?serial=VT000002"
cupsdisable VemraUsbPaused
add_queue Vemra_FileOutput "Zorvane Vemra" "file:///dev/null"
# Queues with the real PPD, so that the print system runs our filter
# ($VEMRA_PPD and $VEMRA_FILTER, set by the test script).
if [ -n "${VEMRA_PPD:-}" ]; then
  lpadmin -p Vemra -E -v "socket://127.0.0.11:9100" -P "$VEMRA_PPD" -o printer-error-policy=abort-job 2>/dev/null
  lpadmin -p Vemra_FileOutput -E -v "file:///dev/null" -P "$VEMRA_PPD" -o printer-error-policy=abort-job 2>/dev/null
fi
add_queue KolariNet "Zorvane Vemra Kolari" "socket://127.0.0.22:9100"
add_queue OtherUsb "Acme Other" "usb://Acme/Other?serial=X1"
# Raw jobs of the delivery tests; another maker, so that discovery leaves it out.
add_queue RawJobs "Acme Raw" "socket://127.0.0.40:9100"
