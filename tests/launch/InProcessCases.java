// What the real-VM in-process cases run: a main that throws, one that ends the process, one that
// reports the exact characters it received.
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
            default:
                System.out.println("returned");
        }
    }
}
