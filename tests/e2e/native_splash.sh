#!/usr/bin/env bash
# The splash screen natively, with the machine's JDK under Xvfb: a launcher packed with --splash
# has its child VM show the image (the application finds SplashScreen.getSplashScreen() and a
# screenshot of the display taken before the application's window appears shows the image's
# colour), and the same in-process through the VM's splash screen library; a -splash: among the VM
# options is left to the VM.
# Usage: native_splash.sh <native build dir> <JDK home>   (exits 77 without Xvfb, xwd or the JDK's
# splash screen library)
set -u
build=$1
jdk=$2
command -v Xvfb >/dev/null && command -v xwd >/dev/null || { echo "Xvfb and xwd are needed"; exit 77; }
[ -f "$jdk/lib/libsplashscreen.so" ] || { echo "the JDK has no splash screen library"; exit 77; }
source "$(dirname "$0")/lib.sh"
e2e_native_setup
e2e_start_display
export DISPLAY=$e2e_display

# The application: tells whether it has a splash screen, waits until the test has looked at the
# display, then shows a window of its own (the splash screen closes then) and ends.
src=$kit_work/src
mkdir -p "$src/splash" "$kit_work/classes" "$kit_work/app"
cat >"$src/splash/Probe.java" <<'EOT'
package splash;

import java.awt.*;
import java.nio.file.*;

public class Probe {
    public static void main(String[] args) throws Exception {
        Path dir = Path.of(System.getenv("PROBE_DIR"));
        SplashScreen splash = SplashScreen.getSplashScreen();
        Files.writeString(dir.resolve("splash"), splash == null ? "absent" : "present " + splash.getSize().width + "x" + splash.getSize().height);
        for (int i = 0; i < 300 && !Files.exists(dir.resolve("looked")); i++) {
            Thread.sleep(100);
        }
        Frame frame = new Frame("Probe window");
        frame.setBackground(new Color(0x10, 0x80, 0x10));
        frame.setBounds(0, 0, 400, 300);
        frame.setVisible(true);
        Thread.sleep(1000);
        Files.writeString(dir.resolve("splash after window"), SplashScreen.getSplashScreen() == null ? "closed" : "open");
        frame.dispose();
        System.exit(0);
    }
}
EOT
# A 240x120 image of one colour that nothing else on the display has.
cat >"$src/MakeImage.java" <<'EOT'
public class MakeImage {
    public static void main(String[] args) throws Exception {
        java.awt.image.BufferedImage image = new java.awt.image.BufferedImage(240, 120, java.awt.image.BufferedImage.TYPE_INT_RGB);
        java.awt.Graphics g = image.getGraphics();
        g.setColor(new java.awt.Color(0xE0, 0x20, 0xC0));
        g.fillRect(0, 0, 240, 120);
        javax.imageio.ImageIO.write(image, "png", new java.io.File(args[0]));
    }
}
EOT
"$jdk/bin/javac" -d "$kit_work/classes" "$src/splash/Probe.java" || kit_fail "javac failed"
"$jdk/bin/jar" --create --file "$kit_work/probe.jar" -C "$kit_work/classes" . || kit_fail "jar failed"
"$jdk/bin/java" -Djava.awt.headless=true "$src/MakeImage.java" "$kit_work/splash.png" || kit_fail "no image made"
export PROBE_DIR=$kit_work/probe
export JAVA_HOME=$jdk

e2e_pack_lines=(mainclassname=splash.Probe embedjar=true skel_Debug=1)
e2e_pack_jar=$kit_work/probe.jar
e2e_pack_options=(--splash "$kit_work/splash.png")
e2e_pack child jvmsearch=javahome
e2e_pack own_option jvmsearch=javahome "jvmoptions=-splash:$kit_work/splash.png"
e2e_pack inprocess jvmsearch=registry skel_SingleProcess=1

# Pixels of the splash image's colour on the display now (an xwd screenshot of the root window).
splash_pixels() {
  xwd -root -silent >"$kit_work/screen.xwd" || { echo 0; return; }
  perl -e '
    local $/; my $d = <STDIN>;
    my @h = unpack("N25", $d);
    my ($size, $width, $height, $order, $bpp, $line, $ncolors) = @h[0, 4, 5, 7, 11, 12, 19];
    die "not 32 bits per pixel\n" unless $bpp == 32;
    my $pixels = substr($d, $size + 12 * $ncolors);
    my $n = 0;
    for my $y (0 .. $height - 1) {
      for my $p (unpack($order ? "N*" : "V*", substr($pixels, $y * $line, $width * 4))) {
        $n++ if ($p & 0xffffff) == 0xE020C0;
      }
    }
    print "$n\n";' <"$kit_work/screen.xwd"
}

# Runs <name> on a terminal while the test looks at the display once the application has started.
run_probe() {  # run_probe <name>
  rm -rf "$PROBE_DIR"
  mkdir -p "$PROBE_DIR"
  (
    for _ in $(seq 300); do [ -s "$PROBE_DIR/splash" ] && break; sleep 0.1; done
    splash_pixels >"$PROBE_DIR/pixels"
    : >"$PROBE_DIR/looked"
  ) &
  local looker=$!
  kit_on_terminal 90 "$kit_work/app/$1"
  wait "$looker"
  kit_expect_status
  trace=$(kit_plain_lines <<<"$kit_output")
}

kit_case="as a child: the VM shows the image"
run_probe child
kit_expect_equal "the application's splash screen" "present 240x120" "$(cat "$PROBE_DIR/splash" 2>/dev/null)"
pixels=$(cat "$PROBE_DIR/pixels")
[ -z "${E2E_DUMP:-}" ] || echo "pixels of the image colour: $pixels"
[ "${pixels:-0}" -ge $((240 * 120 * 9 / 10)) ] || kit_fail "the screenshot shows $pixels pixels of the image's colour, not 240x120"
kit_expect_equal "the splash screen after the window" closed "$(cat "$PROBE_DIR/splash after window" 2>/dev/null)"
copy=$(ls "$XDG_CACHE_HOME"/karvelo/archives/*/*.png)
kit_expect_equal "the image's copy" "$XDG_CACHE_HOME/karvelo/archives/$(sha256sum "$kit_work/splash.png" | cut -c1-32)/splash.png" "$copy"
kit_expect_line "the trace" "$trace" "Splash image copy written: $copy"
kit_expect_line "the trace" "$trace" "Splash screen: shown by the VM from $copy"
kit_expect_part "the command line" "$trace" " -splash:$copy -classpath "

kit_case="as a child again: the copy reused"
run_probe child
kit_expect_line "the trace" "$trace" "Splash image copy reused: $copy"
kit_expect_equal "the application's splash screen" "present 240x120" "$(cat "$PROBE_DIR/splash" 2>/dev/null)"

kit_case="a -splash: among the VM options"
run_probe own_option
kit_expect_line "the trace" "$trace" "Splash screen: not shown: a -splash: option is among the VM options"
kit_expect_no_match "the command line" "$trace" "-splash:$copy"
kit_expect_equal "the application's splash screen" "present 240x120" "$(cat "$PROBE_DIR/splash" 2>/dev/null)"

kit_case="in-process: the VM's splash screen library shows the image"
run_probe inprocess
kit_expect_equal "the application's splash screen" "present 240x120" "$(cat "$PROBE_DIR/splash" 2>/dev/null)"
pixels=$(cat "$PROBE_DIR/pixels")
[ "${pixels:-0}" -ge $((240 * 120 * 9 / 10)) ] || kit_fail "the screenshot shows $pixels pixels of the image's colour, not 240x120"
kit_expect_equal "the splash screen after the window" closed "$(cat "$PROBE_DIR/splash after window" 2>/dev/null)"
kit_expect_part "the trace" "$trace" "Splash screen: shown in-process by "

kit_finish
