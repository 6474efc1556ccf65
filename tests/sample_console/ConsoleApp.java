// A command-line application for console launchers: it writes to standard output and error, can
// read lines from standard input, can wait until it is interrupted, and ends with a chosen exit code.
//   --read       read one line from standard input and echo it
//   --wait       print "waiting for Ctrl+C" and wait (at most a minute); on Ctrl+C (SIGINT natively)
//                print "interrupted" and end with the chosen exit code
//   --exit <n>   the exit code (0 when absent)
// Any other argument is printed back.
package sample;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

public class ConsoleApp {
    private static volatile boolean waitedInVain = false;

    public static void main(String[] args) throws IOException, InterruptedException {
        boolean read = false;
        boolean wait = false;
        int exitCode = 0;
        System.out.println("console sample: standard output");
        System.err.println("console sample: standard error");
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("--read")) {
                read = true;
            } else if (args[i].equals("--wait")) {
                wait = true;
            } else if (args[i].equals("--exit") && i + 1 < args.length) {
                exitCode = Integer.parseInt(args[++i]);
            } else {
                System.out.println("argument: <" + args[i] + ">");
            }
        }
        if (read) {
            System.out.println("type a line:");
            BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
            String line = in.readLine();
            System.out.println("read: <" + line + ">");
        }
        if (wait) {
            final int code = exitCode;
            Runtime.getRuntime().addShutdownHook(new Thread() {
                public void run() {
                    if (waitedInVain) {
                        return;
                    }
                    System.out.println("interrupted");
                    System.out.flush();
                    // The chosen code rather than the VM's own for a signal, so that whoever waits
                    // can tell the application's end from the launcher's death by the same signal.
                    Runtime.getRuntime().halt(code);
                }
            });
            System.out.println("waiting for Ctrl+C");
            System.out.flush();
            Thread.sleep(60000);
            waitedInVain = true;
            System.out.println("not interrupted");
            System.exit(1);
        }
        System.out.println("exit code " + exitCode);
        System.exit(exitCode);
    }
}
