# The host's UI module as far as the bridge uses it: messagebox records its one
# String, and raises instead when a test asks it to.
module UI
  @messages = []
  @fail_next = false

  class << self
    attr_reader :messages
    attr_accessor :fail_next

    def messagebox(text)
      raise ArgumentError, "messagebox takes one String" unless text.instance_of?(String)

      @messages << text
      if @fail_next
        @fail_next = false
        raise "the message box fails"
      end
      nil
    end
  end
end
