#!/usr/bin/env bash
# A CUPS scheduler of the tests' own: its configuration, spool and socket in one folder, one queue "tarvis"
# (the default) that keeps every job as the PDF it would print, in <folder>/out/job.pdf. The system's printers
# and scheduler are never touched.
#   private-cups.sh start FOLDER    prints the socket path (use it as CUPS_SERVER)
#   private-cups.sh stop FOLDER
set -euo pipefail
command=$1
dir=$(cd "$2" && pwd)
socket="$dir/cups.sock"

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    kill "$(cat "$dir/cupsd.pid")" 2>/dev/null || true
    rm -f "$dir/cupsd.pid"
  fi
}

if [ "$command" = stop ]; then
  stop
  exit 0
fi

cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || { echo "private-cups: cupsd is not installed" >&2; exit 1; }
# the filters run as lp when the scheduler runs as root: they must reach the folders
chmod 0755 "$dir"
mkdir -p "$dir/out" "$dir/spool" "$dir/tmp" "$dir/cache" "$dir/state" "$dir/ppd"
chmod 0777 "$dir/out"
cat >"$dir/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
MaxJobs 100
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="User lp"
cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/access_log
ErrorLog $dir/error_log
PageLog $dir/page_log
Printcap $dir/printcap
FileDevice Yes
$user_line
CONF
# A printer whose native language is PDF: pdftopdf makes the copies, the PDF goes to the file as it is. Like nearly
# every real printer, it cannot print at the very edge of the paper: its description has margins.
cat >"$dir/ppd/tarvis.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TARVIS.PPD"
*Manufacturer: "Tarvis"
*Product: "(Tarvis test PDF)"
*ModelName: "Tarvis test PDF"
*ShortNickName: "Tarvis test PDF"
*NickName: "Tarvis test PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsManualCopies: True
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion A5/A5: "<</PageSize[420 595]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "12 12 583 830"
*ImageableArea A5/A5: "12 12 408 583"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension A5/A5: "420 595"
PPD

setsid "$cupsd" -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/cupsd.out" 2>&1 &
echo $! >"$dir/cupsd.pid"
for _ in $(seq 1 100); do
  if lpstat -h "$socket" -r 2>/dev/null | grep -q "is running"; then
    lpadmin -h "$socket" -p tarvis -E -v "file://$dir/out/job.pdf" -P "$dir/ppd/tarvis.ppd" 2>>"$dir/cupsd.out"
    lpadmin -h "$socket" -d tarvis
    echo "$socket"
    exit 0
  fi
  sleep 0.1
done
echo "private-cups: the scheduler did not start:" >&2
cat "$dir/cupsd.out" "$dir/error_log" >&2 2>/dev/null || true
stop
exit 1
