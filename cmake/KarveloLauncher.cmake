# karvelo_add_launcher(NAME <name> CONFIG <properties file> [JAR <jar>]): a launcher carrying that configuration.
