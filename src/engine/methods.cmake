# orvane_methods: the compression methods.
