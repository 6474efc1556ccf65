// What the real-VM in-process cases run: a main that throws, one that ends the process, one that
// reports the exact characters it received, one that shows what the java tool would have told it,
// and those that compare a launcher with the java tool: the depth main's stack allows, a main that
// waits among many threads (for thread dumps), a main whose exception meets the application's handler.
package cases;

public class InProcessCases {
    public static void main(String[] args) {
        switch (args.length > 0 ? args[0] : "") {
            case "throw":
                throw new IllegalStateException("thrown by main");
            case "exit":
                System.exit(Integer.parseInt(args[1]));
                break;
            case "codepoints":
                // Each argument after the first as its UTF-16 units in hex, one line each.
                for (int i = 1; i < args.length; i++) {
                    StringBuilder line = new StringBuilder("units");
                    for (char unit : args[i].toCharArray()) {
                        line.append(String.format(" %04X", (int) unit));
                    }
                    System.out.println(line);
                }
                break;
            case "javatool":
                // What the java tool tells the VMs it starts, and the class path the VM was given.
                System.out.println("sun.java.command=" + System.getProperty("sun.java.command"));
                System.out.println("sun.java.launcher=" + System.getProperty("sun.java.launcher"));
                System.out.println("java.class.path=" + System.getProperty("java.class.path"));
                break;
            case "depth":
                // The deepest of a few rounds: the first ones run partly interpreted.
                int deepest = 0;
                for (int round = 0; round < 5; round++) {
                    depth = 0;
                    try {
                        recurse();
                    } catch (StackOverflowError e) {
                        deepest = Math.max(deepest, depth);
                    }
                }
                System.out.println("depth " + deepest);
                break;
            case "wait":
                // Many threads, so that each thread dump is long; waits as long as asked (in seconds).
                for (int i = 0; i < 60; i++) {
                    Thread sleeper = new Thread(InProcessCases::sleepLong, "sleeper-" + i);
                    sleeper.setDaemon(true);
                    sleeper.start();
                }
                System.out.println("waiting");
                System.out.flush();
                sleep(Long.parseLong(args[1]) * 1000);
                break;
            case "handler":
                // The application's own handler, and a thread that outlives main.
                Thread.setDefaultUncaughtExceptionHandler(
                        (thread, e) -> System.out.println("handler: " + thread.getName() + ": " + e));
                new Thread(() -> {
                    sleep(500);
                    System.out.println("other thread ended");
                }).start();
                throw new IllegalStateException("thrown by main");
            default:
                System.out.println("returned");
        }
    }

    static int depth;

    static void recurse() {
        depth++;
        recurse();
    }

    static void sleepLong() {
        sleep(600_000);
    }

    static void sleep(long milliseconds) {
        try {
            Thread.sleep(milliseconds);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
