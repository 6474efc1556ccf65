// The sample application the launcher starts in tests and in the demo: it shows what it received.
package sample;

import java.io.File;

public class SampleApp {
    public static void main(String[] args) {
        System.out.println("SAMPLE STARTED");
        System.out.println("class path: " + System.getProperty("java.class.path"));
        System.out.println("java version: " + System.getProperty("java.version"));
        System.out.println("java home: " + System.getProperty("java.home"));
        System.out.println("working directory: " + new File("").getAbsolutePath());
        System.out.println("max heap: " + Runtime.getRuntime().maxMemory());
        // Properties named sample.* are the ones a launcher configuration hands over.
        System.getProperties().stringPropertyNames().stream().sorted()
                .filter(name -> name.startsWith("sample."))
                .forEach(name -> System.out.println("property " + name + "=" + System.getProperty(name)));
        // With sample.showvm set, what reached the VM itself: its options and whether they took effect.
        java.util.List<String> vmLines = new java.util.ArrayList<>();
        if (System.getProperty("sample.showvm") != null) {
            vmLines.add("vm max heap: " + Runtime.getRuntime().maxMemory());
            for (String option : java.lang.management.ManagementFactory.getRuntimeMXBean().getInputArguments()) {
                vmLines.add("vm option: " + option);
            }
            vmLines.add("java.lang opened: " + javaLangOpened());
        }
        vmLines.forEach(System.out::println);
        System.out.println("argument count: " + args.length);
        for (int i = 0; i < args.length; i++) {
            System.out.println("argument " + i + ": <" + args[i] + ">");
        }
        // SAMPLE_OUTPUT names a file that receives the same report, for windowed runs without a terminal.
        String out = System.getenv("SAMPLE_OUTPUT");
        if (out != null) {
            try (java.io.PrintWriter w = new java.io.PrintWriter(new java.io.FileWriter(out, true))) {
                w.println("SAMPLE STARTED");
                w.println("class path: " + System.getProperty("java.class.path"));
                System.getProperties().stringPropertyNames().stream().sorted()
                        .filter(name -> name.startsWith("sample."))
                        .forEach(name -> w.println("property " + name + "=" + System.getProperty(name)));
                vmLines.forEach(w::println);
                for (int i = 0; i < args.length; i++) {
                    w.println("argument " + i + ": <" + args[i] + ">");
                }
            } catch (java.io.IOException e) {
                System.err.println("cannot write " + out + ": " + e);
            }
        }
        System.out.println("SAMPLE ENDED");
    }

    // Reflection into java.lang's private fields works only when --add-opens java.base/java.lang
    // reached the VM (from Java 16 on; earlier VMs allow it anyway).
    private static boolean javaLangOpened() {
        try {
            String.class.getDeclaredField("value").setAccessible(true);
            return true;
        } catch (NoSuchFieldException | RuntimeException e) {
            return false;
        }
    }
}
