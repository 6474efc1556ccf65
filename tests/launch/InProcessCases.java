// What the real-VM in-process cases run: a main that throws, one that ends the process, one that
// reports the exact characters it received, one that shows what the java tool would have told it.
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
            default:
                System.out.println("returned");
        }
    }
}
